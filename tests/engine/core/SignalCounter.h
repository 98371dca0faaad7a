#pragma once
// Counts the emissions of one signal, for checking that observable state notifies only when it
// should.

#include <QObject>

namespace kelmora::test {

class SignalCounter {
public:
    template <class Sender, class Signal>
    SignalCounter(Sender* sender, Signal signal) {
        m_connection = QObject::connect(sender, signal, [this] { ++m_count; });
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    int count() const { return m_count; }
    void reset() { m_count = 0; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

}  // namespace kelmora::test
