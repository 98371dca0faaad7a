#pragma once
// The model library's part of the window state: the library's search text and category chip,
// the names marked NSFW, and the speed tier whose accelerator is being installed. The marks are
// read once from "nsfwModels" when the window is made and kept in step with it by every toggle.

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "ModelRules.h"
#include "kit/Observable.h"

namespace kelmora {

using NameSet = QSet<QString>;

class LibraryState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString modelSearch READ modelSearch WRITE setModelSearch NOTIFY modelSearchChanged)
    Q_PROPERTY(
        QString modelCategory READ modelCategory WRITE setModelCategory NOTIFY modelCategoryChanged)
    Q_PROPERTY(
        kelmora::NameSet nsfwModels READ nsfwModels WRITE setNsfwModels NOTIFY nsfwModelsChanged)
    Q_PROPERTY(std::optional<QString> fastDownloading READ fastDownloading WRITE setFastDownloading
                   NOTIFY fastDownloadingChanged)

public:
    // Reads the NSFW marks from the settings.
    explicit LibraryState(QObject* parent = nullptr);

    // The library's search field.
    const QString& modelSearch() const { return m_modelSearch; }
    void setModelSearch(const QString& v) {
        setIfChanged(this, m_modelSearch, v, &LibraryState::modelSearchChanged);
    }
    // The selected category chip ("All" at first).
    const QString& modelCategory() const { return m_modelCategory; }
    void setModelCategory(const QString& v) {
        setIfChanged(this, m_modelCategory, v, &LibraryState::modelCategoryChanged);
    }
    // Checkpoint and LoRA names marked NSFW.
    const NameSet& nsfwModels() const { return m_nsfwModels; }
    void setNsfwModels(const NameSet& v) {
        setIfChanged(this, m_nsfwModels, v, &LibraryState::nsfwModelsChanged);
    }
    // The tier ("fast", "turbo") whose accelerator is being installed; the speed controls show
    // a download symbol while it is set.
    const std::optional<QString>& fastDownloading() const { return m_fastDownloading; }
    void setFastDownloading(const std::optional<QString>& v) {
        setIfChanged(this, m_fastDownloading, v, &LibraryState::fastDownloadingChanged);
    }

    // The search text and chip as the library's filter takes them.
    ModelLibraryFilter filter() const { return {m_modelSearch, m_modelCategory}; }

signals:
    void modelSearchChanged();
    void modelCategoryChanged();
    void nsfwModelsChanged();
    void fastDownloadingChanged();

private:
    QString m_modelSearch;
    QString m_modelCategory = QStringLiteral("All");
    NameSet m_nsfwModels;
    std::optional<QString> m_fastDownloading;
};

}  // namespace kelmora
