#pragma once
// The window's answer when a creative upscale cannot enlarge a picture: a dialog that says why
// and offers the sharp upscale instead ("Sharp 2x (seconds) → 4096×4096", or the one-time
// download when the tool is not there yet), or Cancel.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include "kit/GenerationStore.h"

class QWidget;

namespace kelmora {

class Upscaler;
struct WindowContext;

class UpscaleOffer : public QObject {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Already at full size");

    UpscaleOffer(WindowContext& context, Upscaler& upscaler, QWidget* window);

    // The dialog while it is up (tests).
    QMessageBox* dialog() const { return m_box; }

private:
    void offer(const StoredGeneration& entry, const QSize& source, int scale, const QString& why);

    WindowContext& m_context;
    QWidget* m_window;
    QPointer<QMessageBox> m_box;
};

}  // namespace kelmora
