#pragma once
// The file name the local engine gives the image the studio model makes while this watch
// lives: a run that must know its own image watches for it, since the user may choose another
// project meanwhile and the newest image of the history shown is then another project's.
//
//     NamedImageWatch named(*model);
//     co_await model->generate();
//     if (named.file()) ...

#include <QFileInfo>
#include <QObject>
#include <optional>

#include "kit/StudioModel.h"

namespace kelmora {

class NamedImageWatch {
public:
    explicit NamedImageWatch(StudioModel& model)
        : m_connection(QObject::connect(&model, &StudioModel::imageNamed, &model,
                                        [this](const QString& path) {
                                            m_file = QFileInfo(path).fileName();
                                        })) {}
    ~NamedImageWatch() { QObject::disconnect(m_connection); }
    NamedImageWatch(const NamedImageWatch&) = delete;
    NamedImageWatch& operator=(const NamedImageWatch&) = delete;

    // The image's bare file name in the run's project; none before the engine named it (and for
    // a cloud image, which the engine never names).
    const std::optional<QString>& file() const { return m_file; }

private:
    std::optional<QString> m_file;
    QMetaObject::Connection m_connection;
};

}  // namespace kelmora
