#include "InfluencerState.h"

#include <exception>

#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

#include "CaptionTables.h"
#include "InfluencerPresets.h"
#include "InfluencerRules.h"
#include "StylePresets.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "kit/InfluencerLogic.h"
#include "kit/SettingsList.h"

namespace kelmora {

namespace {

QSet<QString> readFavorites() {
    const QStringList list = SettingsList::read(InfluencerState::favoritesKey);
    return QSet<QString>(list.begin(), list.end());
}

// What a folder's history says about whose shots it holds: none of the studio's shots (or no
// history that can be read), a shot drawn from one of the persona's face descriptions, or
// only shots of other faces.
enum class PersonaShots { none, itsOwn, othersOnly };

PersonaShots personaShotsIn(const QDir& root, const QString& project, const QStringList& faces) {
    QList<StoredGeneration> entries;
    try {
        entries = GenerationStore(root.path()).readManifest(project);
    } catch (const std::exception&) {
        return PersonaShots::none;
    }
    bool studioShots = false;
    for (const StoredGeneration& e : entries) {
        // Every shot of the character studio ends in its realism wording and starts with the
        // persona's face description.
        if (!e.prompt.contains(InfluencerLogic::realismSuffix)) continue;
        studioShots = true;
        for (const QString& face : faces) {
            const QString f = face.trimmed();
            if (!f.isEmpty() && e.prompt.contains(f)) return PersonaShots::itsOwn;
        }
    }
    return studioShots ? PersonaShots::othersOnly : PersonaShots::none;
}

bool holdsAnyFile(const QDir& root, const QString& project) {
    return !QDir(root.filePath(project)).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}

bool isEmptyFolderIn(const QDir& root, const QString& project) {
    const QDir dir(root.filePath(project));
    return dir.exists() &&
           dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               .isEmpty();
}

}  // namespace

InfluencerState::InfluencerState(const QString& personasFile, QObject* parent)
    : InfluencerState(*new PersonaStore(personasFile), parent) {
    m_store->setParent(this);
}

InfluencerState::InfluencerState(PersonaStore& store, QObject* parent)
    : QObject(parent), m_store(&store), m_favorites(readFavorites()) {
    // A personas file that could not be read is set aside; the user hears where it went.
    if (!m_store->notice().isEmpty()) m_runError = m_store->notice();
    connect(m_store, &PersonaStore::personasChanged, this, &InfluencerState::changed);
    connect(m_store, &PersonaStore::saveFailed, this,
            [this](const QString& message) { setRunError(message); });
    // A LoRA a training run attached: that persona becomes the current one.
    connect(m_store, &PersonaStore::loraAttached, this,
            [this](const QUuid& id) { setSelectedPersonaID(id); });
}

QString InfluencerState::projectOf(const Persona& persona) const {
    return InfluencerRules::personaProject(persona, m_store->personas(), AppPaths::projectsRoot());
}

QString InfluencerState::folderPath(const Persona& persona) const {
    return QDir(AppPaths::projectsRoot()).filePath(projectOf(persona));
}

void InfluencerState::setSelectedPersonaID(const std::optional<QUuid>& id) {
    if (id == m_selectedPersonaID) return;
    m_selectedPersonaID = id;
    // A model chosen for one persona never carries over to another.
    m_modelOverride.clear();
    emit changed();
}

std::optional<Persona> InfluencerState::selectedPersona() const {
    if (m_selectedPersonaID)
        if (std::optional<Persona> p = m_store->persona(*m_selectedPersonaID)) return p;
    if (m_store->personas().isEmpty()) return std::nullopt;
    return m_store->personas().first();
}

void InfluencerState::shown() {
    if (m_selectedPersonaID || m_store->personas().isEmpty()) return;
    setSelectedPersonaID(m_store->personas().first().id);
}

void InfluencerState::saveFromEditor(const Persona& persona) {
    QStringList othersFolders;
    for (const Persona& p : m_store->personas())
        if (p.id != persona.id) othersFolders.append(projectOf(p));
    const std::optional<Persona> earlier = m_store->persona(persona.id);
    const QString was = earlier ? projectOf(*earlier) : QString();
    if (earlier)
        m_store->update(persona);
    else
        m_store->add(persona);

    // Renamed to another persona's name, it would take that persona's folder and images: it
    // works in a folder of its own instead, and the other persona stays where it was. So does
    // a persona whose folder holds pictures that are plainly not its own (left by a persona
    // renamed or deleted since): its set and its export would be the other's pictures. A
    // persona going back to a name it had keeps finding its own pictures there.
    const QDir root(AppPaths::projectsRoot());
    const QString plain = InfluencerRules::personaProject(persona);
    const QString own = InfluencerRules::ownPersonaProject(persona);
    QStringList faces{persona.facePrompt};
    if (earlier) faces.append(earlier->facePrompt);
    bool another = othersFolders.contains(plain, Qt::CaseInsensitive);
    bool itsPictures = plain == was;
    if (!another && !itsPictures) {
        if (!earlier) {
            // A new persona has no pictures anywhere yet.
            another = holdsAnyFile(root, plain);
        } else {
            const PersonaShots shots = personaShotsIn(root, plain, faces);
            another = shots == PersonaShots::othersOnly;
            itsPictures = shots == PersonaShots::itsOwn;
        }
    }
    if (another)
        root.mkpath(own);
    else if (itsPictures && isEmptyFolderIn(root, own))
        root.rmdir(own);  // made for it once and never used: its pictures are in the plain one
    // A folder of its own made for its earlier name and never used is not left behind.
    if (earlier) {
        const QString earlierOwn = InfluencerRules::ownPersonaProject(*earlier);
        if (earlierOwn != own && isEmptyFolderIn(root, earlierOwn)) root.rmdir(earlierOwn);
    }
    setSelectedPersonaID(persona.id);
}

void InfluencerState::duplicate(const Persona& persona) {
    const Persona copy = m_store->duplicate(persona);
    setSelectedPersonaID(copy.id);
}

void InfluencerState::confirmDelete() {
    if (m_personaToDelete) m_store->remove(m_personaToDelete->id);
    const QList<Persona>& list = m_store->personas();
    setSelectedPersonaID(list.isEmpty() ? std::nullopt : std::optional<QUuid>(list.first().id));
    setPersonaToDelete(std::nullopt);
}

void InfluencerState::setSeedLocked(bool locked) {
    std::optional<Persona> p = selectedPersona();
    if (!p || p->lockedSeed.has_value() == locked) return;
    p->lockedSeed = locked ? std::optional<qint64>(InfluencerRules::randomSeed()) : std::nullopt;
    m_store->update(*p);
}

void InfluencerState::drawNewSeed() {
    std::optional<Persona> p = selectedPersona();
    if (!p || !p->lockedSeed) return;
    p->lockedSeed = InfluencerRules::randomSeed();
    m_store->update(*p);
}

void InfluencerState::chooseCategory(const QString& category) {
    const QString scene = InfluencerRules::sceneAfterCategoryChange(category, m_scene, m_favorites);
    const bool moved = scene != m_scene || category != m_category;
    m_category = category;
    m_scene = scene;
    if (moved) emit changed();
}

void InfluencerState::toggleFavorite(const QString& sceneID) {
    if (!m_favorites.remove(sceneID)) m_favorites.insert(sceneID);
    QStringList list(m_favorites.begin(), m_favorites.end());
    list.sort();
    QSettings().setValue(favoritesKey, list);
    emit changed();
}

void InfluencerState::luckyDraw() {
    auto* random = QRandomGenerator::global();
    const QString drawFrom =
        m_category == InfluencerRules::customCategory ? InfluencerRules::allCategory : m_category;
    const QList<InfluencerScenePreset> scenes = InfluencerRules::scenesIn(drawFrom, m_favorites);
    if (!scenes.isEmpty()) m_scene = scenes.at(random->bounded(int(scenes.size()))).id;
    m_outfit = OUTFIT_PRESETS().at(random->bounded(int(OUTFIT_PRESETS().size()))).prompt;
    m_pose = POSE_PRESETS().at(random->bounded(int(POSE_PRESETS().size()))).prompt;
    emit changed();
}

QString InfluencerState::effectiveModelCkpt() const {
    return InfluencerRules::effectiveModelCkpt(m_modelOverride, selectedPersona());
}

QString InfluencerState::captionFor(const QString& sceneID, const QString& label) const {
    return InfluencerLogic::caption(label, InfluencerRules::captionCategory(sceneID, m_category),
                                    QRandomGenerator::global()->bounded(1000), CAPTION_TEMPLATES(),
                                    CAPTION_GENERIC_TAGS(), CAPTION_TAGS_BY_CATEGORY());
}

void InfluencerState::generateCaption() {
    setCaption(captionFor(m_scene, InfluencerRules::sceneLabel(m_category, m_scene)));
}

}  // namespace kelmora
