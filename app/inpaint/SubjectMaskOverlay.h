#pragma once
// The auto-selected subject over the inpaint editor's image: the subject mask in the accent
// colour, drawn in screen mode at 50 %, so the subject looks tinted while the black rest leaves
// the image as it is. It takes no pointer input: drags reach the mask layer beneath it.
//
//     auto* overlay = new SubjectMaskOverlay(imageArea);
//     overlay->setPreview(session.smartMaskPreview());    // null: nothing shown

#include <QImage>
#include <QWidget>

namespace kelmora {

class SubjectMaskOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SubjectMaskOverlay(QWidget* parent = nullptr);

    // The tinted mask (InpaintSession::smartMaskPreview); stretched over the whole layer, which
    // has the image's shape.
    void setPreview(const QImage& preview);
    const QImage& preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_preview;
};

}  // namespace kelmora
