#pragma once
// A line a studio shows when it refuses an action for a reason the user can remove ("Pick a
// scene or describe one.", "Engine is offline — …"). The line is true only while that reason
// holds: once the user has picked the scene, or the engine answers, it goes, rather than staying
// on screen saying something no longer true. The studio sets it together with the line and asks
// it again whenever something the reason reads may have changed:
//
//     m_refusal.set(offlineText, [this] { return !m_engine.online(); });
//     setStatus(offlineText);
//     ...
//     if (m_refusal.gone(m_status)) m_status.reset();  // on every change that may matter
//
// Main thread only; no widgets.

#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace kelmora {

class RefusalLine {
public:
    // `text` is shown because `holds()` is true now.
    void set(QString text, std::function<bool()> holds) {
        m_text = std::move(text);
        m_holds = std::move(holds);
    }
    void forget() {
        m_text.reset();
        m_holds = {};
    }
    // True when the line on screen (`shown`) is still this refusal and its reason no longer
    // holds: the caller clears the line. A line replaced since by another text is left alone,
    // and the refusal is forgotten either way.
    bool gone(const std::optional<QString>& shown) {
        if (!m_text) return false;
        if (shown != m_text) {
            forget();
            return false;
        }
        if (m_holds()) return false;
        forget();
        return true;
    }

    // True while the line on screen is this refusal and its reason holds.
    bool shows(const std::optional<QString>& shown) const {
        return m_text && shown == m_text && m_holds();
    }

private:
    std::optional<QString> m_text;
    std::function<bool()> m_holds;
};

}  // namespace kelmora
