#pragma once
// The settings panel's "Model" section: the model button (thumbnail, name, "Local · free" or
// the cloud price, and a chevron) that opens the model picker popover beside it, the model's
// description, and "All models / download", which swaps the panel for the model library.
//
// The popover is open exactly while GenerationState::showModelPicker is true: the button
// toggles the flag, a pick or a click outside clears it.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/design/Popover.h"

class QLabel;

namespace kelmora {

struct WindowContext;
class LocalImage;
struct ModelThumb;
struct StoredGeneration;

// The model button's label: thumbnail, name and subtitle, chevron, on a card.
class ModelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModelButton(QWidget* parent);
    void setModel(const QString& modelID, const QString& title, const QString& subtitle,
                  const ModelThumb& thumb);
    QString subtitle() const { return m_subtitle; }
    // The picture on the thumbnail; none while it shows the model's tile.
    std::optional<QString> imagePath() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LocalImage* m_image;
    QString m_subtitle;
    QColor m_tileColor;
    QString m_tileIcon;
    bool m_hasImage = false;
};

class ModelSection : public QWidget {
    Q_OBJECT
public:
    ModelSection(WindowContext& context, QWidget* parent);
    ~ModelSection() override;

    ModelButton* modelButton() const { return m_button; }
    QLabel* description() const { return m_description; }
    QAbstractButton* libraryButton() const { return m_library; }
    // The picker while it is shown.
    Popover* popover() const { return m_popover; }

private:
    void refresh();
    // Shows the model with this picture on its thumbnail (none: its tile).
    void showModel(const std::optional<QString>& imagePath);
    // Looks for the newest image of `id` in `history` from entry `from` on, off the window's
    // thread; the button shows it if the history and the model are still those when it is found.
    void lookFurther(const QList<StoredGeneration>& history, const QString& id, qsizetype from);
    void syncPopover();

    WindowContext& m_context;
    ModelButton* m_button;
    QLabel* m_description;
    QAbstractButton* m_library;
    QPointer<Popover> m_popover;
    // Counts the looks for a picture: only the last one's answer is shown.
    quint64 m_lookup = 0;
};

}  // namespace kelmora
