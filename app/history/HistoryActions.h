#pragma once
// The window's operations on its history, one object per window: stepping through the images,
// deleting one through the engine, loading an image's settings, copying and pasting the
// settings through the clipboard, reusing a seed and showing a file in the file manager. The
// tools area makes it in its set-up step and fills the window's hooks with it.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

namespace kelmora {

struct WindowContext;

class HistoryActions : public QObject {
    Q_OBJECT
public:
    HistoryActions(WindowContext& context, QObject* parent);

    // Moves the canvas to the neighbouring image: +1 older, -1 newer, held at both ends; with
    // no image featured it counts from the newest.
    void navigateHistory(int delta);

    // Before the reason when the engine, still counted online, could not be reached for a
    // delete (it did not answer in time).
    static inline const QString deleteFailedPrefix = QStringLiteral("Delete failed: ");
    // After deleteFailedPrefix: the engine answered but the image is still listed.
    static inline const QString stillListedText =
        QStringLiteral("the image is still in its project's history.");

    // Deletes the image through the engine (which removes the file and its manifest entry),
    // then reloads the history; the canvas leaves the image when it was showing it. With the
    // engine offline, or found gone by the request, it only says so and the image stays; an
    // image the engine kept (still listed after the reload) stays on the canvas, and the toast
    // says it was not deleted. Returns at once.
    void deleteGen(const StoredGeneration& item);
    // The same, awaitable (tests).
    QCoro::Task<> deleteTask(StoredGeneration item);

    // The image's settings into the studio model; the image goes on the canvas.
    void loadSettings(const StoredGeneration& item);
    // The current settings onto the clipboard as JSON text ("Settings copied").
    void copySettings();
    // Settings from the clipboard ("Settings pasted" / "No valid settings on the clipboard").
    void pasteSettings();
    // The image's seed into the seed field.
    void useSameSeed(const StoredGeneration& item);
    // Opens the file manager on the image's folder with the file selected.
    void showInFileManager(const StoredGeneration& item);

private:
    WindowContext& m_context;
};

}  // namespace kelmora
