#pragma once
// One clip of the audio studio's library: play/stop, the file name and the clip's tool menu, on
// a glass card whose border turns accent while the clip plays. The menu's engine tools go
// straight to the studio; the items that need the user first (a word to edit, a picked file, a
// confirmation) are handed to the screen.

#include <QString>

#include "app/design/GlassSurface.h"

class QLabel;
class QMenu;

namespace kelmora {

class AudioStudio;
class SymbolButton;

class AudioClipRow : public GlassSurface {
    Q_OBJECT
public:
    // Every row is this tall, so the list knows its height before its rows are made.
    static constexpr int rowHeight = 54;

    AudioClipRow(AudioStudio& studio, const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    QString fileName() const;
    SymbolButton* playButton() const { return m_play; }
    SymbolButton* menuButton() const { return m_more; }
    // The clip's menu, as the ellipsis shows it.
    QMenu* menu() const { return m_menu; }

signals:
    // The clip menu's "Delete": the screen asks before anything goes.
    void deleteRequested(const QString& path);
    // "Edit a word", "Make a talking video…" and "Add music bed…".
    void wordEditRequested(const QString& path);
    void talkingVideoRequested(const QString& path);
    void musicBedRequested(const QString& path);

private:
    void buildMenu();
    void sync();

    AudioStudio& m_studio;
    QString m_path;
    SymbolButton* m_play = nullptr;
    SymbolButton* m_more = nullptr;
    QLabel* m_name = nullptr;
    QMenu* m_menu = nullptr;
};

}  // namespace kelmora
