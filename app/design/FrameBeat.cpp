#include "FrameBeat.h"

#include <QCoreApplication>
#include <QPointer>
#include <vector>

namespace kelmora {

FrameBeat::FrameBeat(QObject* parent) : QAbstractAnimation(parent) {}

FrameBeat& FrameBeat::shared() {
    static QPointer<FrameBeat> beat;
    if (!beat) beat = new FrameBeat(QCoreApplication::instance());
    return *beat;
}

void FrameBeat::join(QObject* member, std::function<void()> onBeat) {
    auto found = m_members.find(member);
    if (found != m_members.end()) {
        found->onBeat = std::move(onBeat);
        return;
    }
    // Started before the member is in: a start moves the beat to its time 0 at once, and a
    // member's first call comes with the next frame.
    if (state() != Running) start();
    Member m;
    m.onBeat = std::move(onBeat);
    m.gone = connect(member, &QObject::destroyed, this, [this, member] { leave(member); });
    m_members.insert(member, std::move(m));
}

void FrameBeat::leave(QObject* member) {
    auto found = m_members.find(member);
    if (found == m_members.end()) return;
    disconnect(found->gone);
    m_members.erase(found);
    if (m_members.isEmpty()) stop();
}

void FrameBeat::updateCurrentTime(int) {
    // A call may make members leave (or join): call those present at the beat's start that
    // are still members.
    std::vector<const QObject*> present;
    present.reserve(size_t(m_members.size()));
    for (auto it = m_members.cbegin(); it != m_members.cend(); ++it) present.push_back(it.key());
    for (const QObject* member : present) {
        auto found = m_members.constFind(member);
        if (found == m_members.cend()) continue;
        const std::function<void()> call = found->onBeat;
        call();
    }
}

}  // namespace kelmora
