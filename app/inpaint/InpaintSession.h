#pragma once
// The inpaint editor's own state and what its controls do, without widgets: the painted mask
// (strokes in a SketchState), the prompt, the strength, the auto-selected subject mask, and the
// presses that hand work to the host. The editor (InpaintCanvas) shows it; tests drive it
// directly.
//
// The host gives the image (its file and pixel size) and whether an edit for this editor runs
// (busy); the session never calls the engine. Generate hands the host a mask file, the trimmed
// prompt and the strength; Erase the mask file, a fixed prompt and 0.97; an edge button a side
// and the trimmed prompt, no mask. Which mask counts: the auto-selected subject while there is
// one, else the committed strokes rendered at the image's size (MaskRaster). Strokes of the
// eraser alone mark nothing and are not a mask.
//
// Mask files handed to the host are new files of the user's private temporary folder; the host
// removes them when the edit is over. The auto-selected subject's own file stays with the
// session, which removes it when a newer selection, Brush or Erase replaces it, or when the
// session goes.
//
//     InpaintSession session({.onApply = ..., .onOutpaint = ..., .onNotice = ...});
//     session.setImage(path, QSizeF(1024, 768));
//     session.setBusy(overlays.inpaintBusy());

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

class SketchState;

class InpaintSession : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        // Run an inpaint with this mask file (the host removes it when the edit is over).
        std::function<void(const QString& maskFile, const QString& prompt, double strength)>
            onApply;
        // Extend the image on one side ("top", "bottom", "left", "right").
        std::function<void(const QString& side, const QString& prompt)> onOutpaint;
        // A short sentence for the user (the host shows it as a toast).
        std::function<void(const QString& text)> onNotice;
    };

    // The auto-selected subject masks' file names (the X's become a unique part).
    static inline const QString subjectMaskTemplate = QStringLiteral("smartmask_XXXXXX.png");
    static inline const QString subjectNotSavedText =
        QStringLiteral("Couldn't save the selected subject — the earlier mask is kept. Try again.");
    // The longest side of the subject overlay's picture (it is shown at most pane-sized).
    static constexpr int previewSide = 1024;

    explicit InpaintSession(Callbacks callbacks, QObject* parent = nullptr);
    ~InpaintSession() override;

    // ---- the host's inputs ----
    // The image being edited and its size in pixels (the mask's size and the panes' shape).
    void setImage(const QString& imageURL, QSizeF pixelSize);
    const QString& imageURL() const { return m_imageURL; }
    QSizeF imagePixelSize() const { return m_pixelSize; }
    // An edit for this editor runs: Generate, Erase and the edge buttons wait for it.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    // ---- own state ----
    SketchState& mask() const { return *m_mask; }
    const QString& prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    double strength() const { return m_strength; }
    void setStrength(double strength);
    // The auto-selected subject's mask file, while it is the mask.
    const std::optional<QString>& smartMaskURL() const { return m_smartMask; }
    // The subject mask tinted for the overlay (accent on the subject, black elsewhere), at most
    // previewSide on its longer side; null while there is no subject mask.
    const QImage& smartMaskPreview() const { return m_smartPreview; }
    // Auto-select is looking for the subject.
    bool smartSelecting() const { return m_smartSelecting; }

    // Something is marked to change: the auto-selected subject, or strokes that leave painted
    // area (the stroke being painted counts at once).
    bool hasMask() const;
    // Generate may run: not busy, a mask, and a prompt with more than spaces and tabs.
    bool canApply() const;

    // ---- what the controls do ----
    // Generate (and Return in the prompt).
    void apply();
    // Erase: the fixed prompt and strength, whatever the field and slider hold.
    void erase();
    // An edge button.
    void expand(const QString& side);
    // The Brush and Erase tools: the strokes count again (an auto-selected subject is dropped).
    void chooseBrush();
    void chooseEraser();
    // Undo and Clear act on the strokes only.
    void undo();
    void clear();
    // Auto-select: finds the image's subject off the window's thread and makes it the mask,
    // discarding the strokes. Nothing while it runs already; an image without a subject
    // changes nothing. Returns at once.
    void magicSelect();
    // The same; the task ends when the subject has been applied (or was not found).
    QCoro::Task<> magicSelectTask();

    // Where mask files are written (tests); the user's private temporary folder by default.
    void setTempFolder(const std::optional<QString>& folder) { m_tempFolder = folder; }

signals:
    void imageChanged();
    void busyChanged();
    void promptChanged();
    void strengthChanged();
    void smartMaskChanged();
    void smartSelectingChanged();
    // hasMask or canApply may have changed.
    void availabilityChanged();

private:
    // The mask file for a run: a copy of the subject mask, or the strokes rendered at the
    // image's size; none when nothing is marked or nothing could be written.
    std::optional<QString> maskFileForRun() const;
    std::optional<QString> tempFolder() const;
    void setSmartMask(const std::optional<QString>& file, const QImage& preview);
    void setSmartSelecting(bool selecting);
    void recheckStrokes();
    void notice(const QString& text) const;

    Callbacks m_callbacks;
    SketchState* m_mask;
    QString m_imageURL;
    QSizeF m_pixelSize;
    bool m_busy = false;
    QString m_prompt;
    double m_strength;
    std::optional<QString> m_smartMask;
    QImage m_smartPreview;
    bool m_smartSelecting = false;
    bool m_strokesMark = false;
    std::optional<QString> m_tempFolder;
};

}  // namespace kelmora
