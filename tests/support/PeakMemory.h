#pragma once
// How far this process's resident memory rose at its peak, from the moment the probe was made.
// Linux keeps the peak (VmHWM in /proc/self/status); writing "5" to /proc/self/clear_refs
// starts it afresh at what is resident now, so earlier work in the same process does not count.
//
//   test::PeakMemory peak;
//   ... the call ...
//   EXPECT_LT(peak.growth(), 16 << 20);

#include <QByteArray>
#include <QFile>
#include <QtGlobal>
#include <algorithm>

namespace kelmora::test {

class PeakMemory {
public:
    PeakMemory() {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        if (refs.open(QIODevice::WriteOnly)) refs.write("5");
        m_start = kib("VmRSS:");
    }
    // Bytes the peak rose above what was resident when the probe was made.
    qint64 growth() const { return std::max<qint64>(0, kib("VmHWM:") - m_start) * 1024; }

private:
    static qint64 kib(const QByteArray& field) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    qint64 m_start = 0;
};

}  // namespace kelmora::test
