#pragma once
// The audio studio: the workspace shown in place of the canvas while the workspace is audio.
// Header, the studio's tip, the clip library (or its empty state) and the generation bar; a
// clip's "Delete" asks first. Each visit starts afresh: leaving the workspace drops the script,
// lists and player, and coming back lists the folder and asks the engine again.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace kelmora {

class AudioClipRow;
class AudioGenerationBar;
class AudioStudio;
struct WindowContext;

class AudioView : public QWidget {
    Q_OBJECT
public:
    AudioView(WindowContext& context, QWidget* parent = nullptr);

    AudioStudio& studio() { return *m_studio; }
    AudioGenerationBar* bar() const { return m_bar; }
    QList<AudioClipRow*> rows() const;
    QWidget* emptyState() const { return m_empty; }
    // The open "Delete this clip?" confirmation, if any.
    QMessageBox* deleteConfirmation() const { return m_confirm; }
    // Asks before deleting the clip (what a row's "Delete" does).
    void confirmDelete(const QString& path);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildRows();

    AudioStudio* m_studio = nullptr;
    QStackedLayout* m_centre = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QWidget* m_empty = nullptr;
    AudioGenerationBar* m_bar = nullptr;
    QPointer<QMessageBox> m_confirm;
    bool m_shown = false;
};

}  // namespace kelmora
