#pragma once
// Keeps the LoRAs a generation applies (StudioModel::selectedLoras) to files the engine lists.
//
// The settings panel shows one switch per file of the engine's list, so a selected file the
// list no longer holds (deleted, renamed on disk, left behind in another models folder) would
// stay selected with no row to show or switch it, and go out with every request. So each time
// the engine's list changes, the selection keeps only the files the list holds, in order,
// weights kept. A file that left the list stays out of the selection after that too: a write
// that brings it back (a run putting back the settings it saved, settings pasted or loaded from
// an image) drops it again, until the engine lists it once more. Between two lists, other files
// a writer adds are left alone (a speed tier's accelerator that is still downloading).
//
// The engine lists the LoRA files of its folder, which can change behind the studio's back (a
// file deleted or moved in the file manager). So the list is read again whenever the studio
// comes back to the front, as the views that list LoRAs do when they open (the settings panel's
// LoRA list, the persona editor) and Generate does before it sends LoRAs.
//
// While the private lock is closed, the files it hides (marked NSFW) stay selected but are
// withheld from every request (StudioModel::withheldLoras): the list shows no row for them, so
// nothing goes out that the screen does not show, and once the lock opens they are on again as
// the user left them.
//
// Follows the current studio model across its rebuilds. Main thread only.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

namespace kelmora {

struct WindowContext;

class LoraSelectionFollow : public QObject {
    Q_OBJECT
public:
    LoraSelectionFollow(WindowContext& context, QObject* parent);

private:
    void listChanged();
    // The studio came back to the front: the engine's list is read again.
    void studioActivated();
    void watchModel();
    // Withholds what the lock hides now, or nothing while it is open.
    void withholdHidden();
    // Drops every entry whose file is in `keepOut` or, when `onlyListed` is given, not in it.
    void dropFiles(const QSet<QString>& keepOut, const QSet<QString>* onlyListed);

    WindowContext& m_context;
    QSet<QString> m_listed;
    QSet<QString> m_gone;
    QMetaObject::Connection m_modelWatch;
};

}  // namespace kelmora
