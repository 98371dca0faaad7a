#pragma once
// What the character studio screen remembers while it is shown: the chosen persona, scene,
// outfit, pose, model, quality and export options, the latest caption and the studio's own error
// line, over the window's persona store. Only the favourite scenes ("influencerFavScenes") and
// the personas (the store, kept by the window) outlive it; a screen shown again starts from a
// new state.
//
// The current persona is worked out on every read: the chosen one while the store has it,
// else the first persona, else none. Choosing another persona forgets the model chosen for the
// previous one.
//
// Every change emits `changed`; the screen redraws what it shows from the state. Main thread
// only; no widgets.

#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

#include "PersonaStore.h"
#include "kit/Persona.h"

namespace kelmora {

class InfluencerState : public QObject {
    Q_OBJECT

public:
    static inline const QString favoritesKey = QStringLiteral("influencerFavScenes");

    // Makes a persona store of its own for `personasFile` and reads the favourite scenes.
    explicit InfluencerState(const QString& personasFile, QObject* parent = nullptr);
    // Works on the window's persona store, which outlives the state.
    explicit InfluencerState(PersonaStore& store, QObject* parent = nullptr);

    PersonaStore& store() { return *m_store; }
    const PersonaStore& store() const { return *m_store; }

    std::optional<QUuid> selectedPersonaID() const { return m_selectedPersonaID; }
    // Any change also empties the model override.
    void setSelectedPersonaID(const std::optional<QUuid>& id);
    std::optional<Persona> selectedPersona() const;
    // What showing the screen does: with nothing chosen yet, the first persona is chosen.
    void shown();

    // The persona's project (folder name under the projects root), unique among the personas.
    QString projectOf(const Persona& persona) const;
    // <projects root>/<its project>.
    QString folderPath(const Persona& persona) const;

    std::optional<QString> runError() const { return m_runError; }
    void setRunError(const std::optional<QString>& v) { set(m_runError, v); }
    // The error line: the studio's own errors only (its refusals, its runs' failures, its
    // files). The studio model's last error is the whole window's (a key the keyring refused,
    // a run of another studio) and is not this screen's to show; a run of this studio leaves
    // its failure here when it ends.
    std::optional<QString> errorLine() const { return m_runError; }

    // ---- personas ----
    std::optional<Persona> editing() const { return m_editing; }
    void setEditing(const std::optional<Persona>& v) { set(m_editing, v); }
    std::optional<Persona> personaToDelete() const { return m_personaToDelete; }
    void setPersonaToDelete(const std::optional<Persona>& v) { set(m_personaToDelete, v); }
    // The editor's save: adds an unknown persona or replaces the stored one, and chooses it.
    // Makes its own folder when its name's folder is another persona's (or holds another's
    // shots); removes only empty suffixed folders of its own that it no longer uses.
    void saveFromEditor(const Persona& persona);
    // Appends a custom copy and chooses it.
    void duplicate(const Persona& persona);
    // The delete confirmation's destructive button: removes the persona (shipped ones stay),
    // chooses the first persona and closes the confirmation.
    void confirmDelete();
    // Switches the current persona's seed lock: a new random seed, or none.
    void setSeedLocked(bool locked);
    // A new random seed for a current persona whose seed is locked.
    void drawNewSeed();

    // ---- scene, outfit and pose ----
    QString scene() const { return m_scene; }
    void setScene(const QString& v) { set(m_scene, v); }
    QString category() const { return m_category; }
    // The user picking a category: the scene follows it (see InfluencerRules).
    void chooseCategory(const QString& category);
    void setCategory(const QString& v) { set(m_category, v); }
    QString customScene() const { return m_customScene; }
    void setCustomScene(const QString& v) { set(m_customScene, v); }
    QString outfit() const { return m_outfit; }
    void setOutfit(const QString& v) { set(m_outfit, v); }
    QString pose() const { return m_pose; }
    void setPose(const QString& v) { set(m_pose, v); }
    const QSet<QString>& favorites() const { return m_favorites; }
    // Stars or unstars a scene and stores the set.
    void toggleFavorite(const QString& sceneID);
    // A random scene from the current category ("Custom Scene" draws from all), outfit and
    // pose.
    void luckyDraw();

    // ---- model and quality ----
    QString modelOverride() const { return m_modelOverride; }
    void setModelOverride(const QString& v) { set(m_modelOverride, v); }
    QString effectiveModelCkpt() const;
    QString quality() const { return m_quality; }
    void setQuality(const QString& v) { set(m_quality, v); }
    int variations() const { return m_variations; }
    void setVariations(int v) { set(m_variations, qBound(1, v, 8)); }
    double stepsOverride() const { return m_stepsOverride; }
    void setStepsOverride(double v) { set(m_stepsOverride, v); }
    double cfgOverride() const { return m_cfgOverride; }
    void setCfgOverride(double v) { set(m_cfgOverride, v); }
    int packCount() const { return m_packCount; }
    void setPackCount(int v) { set(m_packCount, qBound(2, v, 30)); }

    // ---- publish ----
    QString aspect() const { return m_aspect; }
    void setAspect(const QString& v) { set(m_aspect, v); }
    QString watermark() const { return m_watermark; }
    void setWatermark(const QString& v) { set(m_watermark, v); }
    bool exporting() const { return m_exporting; }
    void setExporting(bool v) { set(m_exporting, v); }
    // "3/20" while an export runs.
    QString exportProgress() const { return m_exportProgress; }
    void setExportProgress(const QString& v) { set(m_exportProgress, v); }

    // ---- captions ----
    std::optional<QString> caption() const { return m_caption; }
    void setCaption(const std::optional<QString>& v) { set(m_caption, v); }
    // A new random caption for a scene; an unknown id takes the screen's category's hashtags.
    QString captionFor(const QString& sceneID, const QString& label) const;
    // A new caption for the current scene into `caption`.
    void generateCaption();

signals:
    void changed();

private:
    template <class T, class V>
    void set(T& field, V&& value) {
        if (field == value) return;
        field = std::forward<V>(value);
        emit changed();
    }

    PersonaStore* m_store;
    std::optional<QUuid> m_selectedPersonaID;
    std::optional<QString> m_runError;
    std::optional<Persona> m_personaToDelete;
    QString m_scene = QStringLiteral("cafe_outdoor");
    QString m_category = QStringLiteral("All");
    QString m_customScene;
    QString m_quality = QStringLiteral("hd");
    int m_variations = 1;
    double m_stepsOverride = 0;
    double m_cfgOverride = 0;
    std::optional<Persona> m_editing;
    QString m_outfit;
    QString m_pose;
    QString m_modelOverride;
    QString m_aspect = QStringLiteral("4:5");
    QString m_watermark;
    bool m_exporting = false;
    QString m_exportProgress;
    int m_packCount = 6;
    std::optional<QString> m_caption;
    QSet<QString> m_favorites;
};

}  // namespace kelmora
