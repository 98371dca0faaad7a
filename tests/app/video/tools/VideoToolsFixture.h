#pragma once
// The studio side of the clip-tool tests: a host that keeps the activity flag, the status line
// (every text it showed, in order), select mode, the picks and the number of reloads, as the
// video studio does for its tools.

#include <QStringList>
#include <QTest>

#include "app/video/tools/VideoClipTools.h"

namespace kelmora::test {

class RecordingHost : public VideoToolsHost {
public:
    bool busy() const override { return m_busy; }
    bool beginJob(const QString& running) override {
        if (m_busy) return false;
        m_busy = true;
        ++m_job;
        setStatus(running);
        return true;
    }
    quint64 job() const override { return m_job; }
    void endJob(quint64, const QString& result, bool reload) override {
        m_busy = false;
        setStatus(result);
        if (reload) ++reloads;
    }
    void setStatus(const QString& text) override { statuses.append(text); }
    QString project() const override { return projectName; }
    bool selecting() const override { return m_selecting; }
    void setSelecting(bool on) override {
        m_selecting = on;
        if (!on) m_selected.clear();
    }
    QStringList selected() const override { return m_selected; }

    void setBusy(bool busy) { m_busy = busy; }
    void setSelected(const QStringList& names) { m_selected = names; }

    // Waits until the running job has cleared the flag.
    bool waitIdle(int ms = 20000) const {
        return QTest::qWaitFor([this] { return !m_busy; }, ms);
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }

    QStringList statuses;
    QString projectName = QStringLiteral("Genel");
    int reloads = 0;
    bool m_busy = false;
    quint64 m_job = 0;
    bool m_selecting = false;
    QStringList m_selected;
};

}  // namespace kelmora::test
