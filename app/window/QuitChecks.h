#pragma once
// What would be lost if the studio quit now. An area that is in the middle of making something
// adds a check when it is set up; the window asks them all when the user quits (Ctrl+Q, or
// closing the window) and asks the user first when any of them has a question. With nothing
// running, the studio quits at once.
//
//     context.state.quitChecks().add([run] { return run ? run->quitQuestion() : std::nullopt; });
//     const QStringList questions = state.quitChecks().questions();   // empty: quit at once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kelmora {

class QuitChecks {
public:
    // The question to ask before quitting ("2 images are still being made. Quit anyway?"), or
    // none when quitting now loses nothing.
    using Check = std::function<std::optional<QString>()>;

    void add(Check check) { m_checks.append(std::move(check)); }

    // The questions of every check that has one, in the order the checks were added.
    QStringList questions() const {
        QStringList out;
        for (const Check& check : m_checks)
            if (check)
                if (const std::optional<QString> q = check()) out.append(*q);
        return out;
    }

private:
    QList<Check> m_checks;
};

}  // namespace kelmora
