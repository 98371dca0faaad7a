#include "CustomCaseStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "kit/AppPaths.h"
#include "kit/Observable.h"
#include "kit/SetAside.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

bool writeWhole(const QString& path, const QByteArray& bytes, bool directFallback) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    // A chosen export folder may let us write the file but not a temporary file beside it.
    out.setDirectWriteFallback(directFallback);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

// The file's bytes, or none when it cannot be read or is larger than `limit`.
std::optional<QByteArray> readAll(const QString& path, std::optional<qint64> limit) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    if (limit && info.size() > *limit) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The size may have changed since it was asked; read one byte more than allowed to see it.
    QByteArray bytes = limit ? file.read(*limit + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    if (limit && bytes.size() > *limit) return std::nullopt;
    return bytes;
}

}  // namespace

CurrentSetup CurrentSetup::from(const StudioModel& model, const QString& fastMode,
                                bool photorealBoost, const QString& appMode) {
    CurrentSetup s;
    s.modelID = model.selectedModelID();
    s.fastMode = fastMode;
    s.photorealBoost = photorealBoost;
    s.steps = model.steps();
    s.guidance = model.guidance();
    s.prompt = model.prompt();
    s.negativePrompt = model.negativePrompt();
    s.width = model.width();
    s.height = model.height();
    s.loras = model.selectedLoras();
    s.appMode = appMode;
    return s;
}

CustomCaseStore::CustomCaseStore(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)) {
    reload();
}

QString CustomCaseStore::defaultFilePath() {
    return QDir(AppPaths::supportDir()).filePath(fileName);
}

void CustomCaseStore::setCases(QList<CustomCase> cases) {
    setIfChanged(this, m_cases, std::move(cases), &CustomCaseStore::customCasesChanged);
}

void CustomCaseStore::setNotice(const QString& notice) {
    setIfChanged(this, m_notice, notice, &CustomCaseStore::noticeChanged);
}

QSet<QString> CustomCaseStore::ids() const {
    QSet<QString> set;
    for (const CustomCase& c : m_cases) set.insert(c.id);
    return set;
}

std::optional<QString> CustomCaseStore::reload() {
    if (!QFileInfo::exists(m_filePath)) return std::nullopt;
    // The user's own file is read whatever its size: only files from elsewhere are capped.
    if (const std::optional<QByteArray> bytes = readAll(m_filePath, std::nullopt)) {
        try {
            qsizetype refused = 0;
            QList<CustomCase> cases = CaseFile::decode(*bytes, std::nullopt, &refused);
            if (refused == 0) {
                setCases(std::move(cases));
                m_writesBlocked = false;
                return std::nullopt;
            }
            // The other cases are used; the file with the refused ones is kept as it is, so
            // the next save cannot take them with it. The fresh file holds the cases read at
            // once: the list shows them as saved, and a restart must still find them.
            keepUnreadableFileAside();
            setCases(std::move(cases));
            if (!m_writesBlocked) saveCustomCases();
            return m_notice;
        } catch (const json::DecodeError&) {
        }
    }
    keepUnreadableFileAside();
    // The cases in memory are the ones the list shows as saved: the fresh file holds them, so a
    // restart still finds them.
    if (!m_writesBlocked && !m_cases.isEmpty()) saveCustomCases();
    return m_notice;
}

void CustomCaseStore::keepUnreadableFileAside() {
    const std::optional<QString> aside = setUnreadableFileAside(m_filePath);
    if (aside) {
        m_setAsidePath = *aside;
        m_writesBlocked = false;
        setNotice(QStringLiteral("Your saved cases file couldn't be read. It was kept unchanged "
                                 "as \u201C%1\u201D in the same folder, and new cases go to a "
                                 "fresh file.")
                      .arg(QFileInfo(*aside).fileName()));
    } else {
        m_writesBlocked = true;
        setNotice(QStringLiteral("Your saved cases couldn't be read. The file was left untouched; "
                                 "new cases won't be saved until it is repaired or removed: %1")
                      .arg(QDir::toNativeSeparators(m_filePath)));
    }
}

bool CustomCaseStore::saveCustomCases() {
    if (m_writesBlocked) {
        // Repaired or removed since: writing is safe again.
        if (QFileInfo::exists(m_filePath)) return false;
        m_writesBlocked = false;
    }
    return writeWhole(m_filePath, CaseFile::encode(m_cases), false);
}

QString CustomCaseStore::newCaseID(const QSet<QString>& taken) {
    for (;;) {
        const QString id = QStringLiteral("custom-") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
        if (!taken.contains(id)) return id;
    }
}

CustomCase CustomCaseStore::caseFromSetup(const QString& name, const CurrentSetup& setup,
                                          QString id) {
    CustomCase c;
    c.id = std::move(id);
    c.title = name.isEmpty() ? QStringLiteral("My setup") : name;
    c.modelCkpt = setup.modelID;
    if (CaseRules::isSpeedTier(setup.fastMode)) c.fastTier = setup.fastMode;
    c.photoreal = setup.photorealBoost;
    // The numbers as they are set: a case brings back the setup, not a nearby one. JSON holds
    // no infinity or NaN, so those alone are written as "leave it to the model".
    c.steps = setup.steps;
    c.guidance = std::isfinite(setup.guidance) ? setup.guidance : 0.0;
    c.templateText = setup.prompt;
    if (setup.appMode == QLatin1String("video") || setup.appMode == QLatin1String("audio"))
        c.workspace = setup.appMode;
    else
        c.workspace = QStringLiteral("photo");
    if (!setup.negativePrompt.isEmpty()) c.negative = setup.negativePrompt;
    c.width = setup.width;
    c.height = setup.height;
    if (!setup.loras.isEmpty()) {
        QList<LoRARef> loras = setup.loras;
        for (LoRARef& lora : loras)
            if (!std::isfinite(lora.weight)) lora.weight = 1.0;
        c.loras = loras;
    }
    return c;
}

QString CustomCaseStore::saveCurrentAsCase(const QString& name, const CurrentSetup& setup) {
    const CustomCase c = caseFromSetup(name, setup, newCaseID(ids()));
    // Only a case that reads back is saved: a file the studio could not read again would be
    // set aside at the next load, taking every other case with it.
    try {
        CaseFile::decode(CaseFile::encode({c}), std::nullopt);
    } catch (const json::DecodeError&) {
        return saveUnstorableText;
    }
    if (CaseRules::refusal(c)) return saveUnstorableText;
    const QList<CustomCase> before = m_cases;
    QList<CustomCase> next = m_cases;
    next.append(c);
    setCases(std::move(next));
    if (!saveCustomCases()) {
        setCases(before);
        return saveFailedText;
    }
    return QStringLiteral("✓ Saved as case: ") + c.title;
}

QString CustomCaseStore::exportCustomCases(const QString& path) const {
    if (!writeWhole(path, CaseFile::encode(m_cases), true)) return exportFailedText;
    return exportedText;
}

QString CustomCaseStore::importCustomCases(const QString& path) {
    QList<CustomCase> incoming;
    const std::optional<QByteArray> bytes = readAll(path, CaseRules::maxFileBytes);
    if (!bytes) return importInvalidText;
    try {
        incoming = CaseFile::decode(*bytes);
    } catch (const json::DecodeError&) {
        return importInvalidText;
    }

    const QSet<QString> present = ids();
    QSet<QString> taken = present;
    for (const CustomCase& c : incoming) taken.insert(c.id);
    QSet<QString> added;
    QList<CustomCase> kept;
    for (CustomCase c : incoming) {
        if (present.contains(c.id)) continue;
        if (added.contains(c.id)) {
            c.id = newCaseID(taken);
            taken.insert(c.id);
        }
        added.insert(c.id);
        kept.append(c);
    }
    if (kept.isEmpty()) return importNothingNewText;

    const QList<CustomCase> before = m_cases;
    setCases(before + kept);
    if (!saveCustomCases()) {
        setCases(before);
        return importWriteFailedText;
    }
    return QStringLiteral("✓ Imported %1 case(s)").arg(kept.size());
}

bool CustomCaseStore::remove(const QString& id) {
    const QList<CustomCase> before = m_cases;
    QList<CustomCase> next = m_cases;
    if (next.removeIf([&](const CustomCase& c) { return c.id == id; }) == 0) return false;
    setCases(std::move(next));
    if (!saveCustomCases()) {
        setCases(before);
        return false;
    }
    return true;
}

}  // namespace kelmora
