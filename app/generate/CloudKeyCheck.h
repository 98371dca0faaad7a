#pragma once
// Whether the selected cloud model's provider has a stored key, for Generate's readiness. The
// key store answers asynchronously (the keyring speaks over D-Bus), so the answer is kept here
// and asked again whenever it may have changed: another model or catalogue, the left panel
// switched (the keys panel is where keys are entered), the studio coming back to the front.
// Until the first answer arrives a key counts as stored, so Generate never blinks off while
// the keyring is being asked.
//
//     auto* keys = new CloudKeyCheck(context, this);
//     connect(keys, &CloudKeyCheck::changed, this, &GenerateControl::refresh);
//     GenerateReadiness::of(context, keys->keyStored());

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace kelmora {

struct WindowContext;

class CloudKeyCheck : public QObject {
    Q_OBJECT
public:
    explicit CloudKeyCheck(WindowContext& context, QObject* parent = nullptr);

    // What the key store last said about the selected model's provider (true for a local model
    // or no model).
    bool keyStored() const { return m_keyStored; }
    // Asks the key store again.
    void recheck();
    // The same, ending when the answer is in (tests).
    QCoro::Task<> recheckTask();

signals:
    void changed();

private:
    WindowContext& m_context;
    bool m_keyStored = true;
    quint64 m_asked = 0;
};

}  // namespace kelmora
