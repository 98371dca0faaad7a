#pragma once
// The window's persisted settings, one typed property per key. Every read goes to QSettings and
// every write stores the value at once, so the store is the one source of truth; a write that
// changes the value notifies that key's listeners.

#include <QObject>
#include <QString>

namespace kelmora {

class WindowSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString activeCaseLabel READ activeCaseLabel WRITE setActiveCaseLabel NOTIFY
                   activeCaseLabelChanged)
    Q_PROPERTY(
        QString activeCaseID READ activeCaseID WRITE setActiveCaseID NOTIFY activeCaseIDChanged)
    Q_PROPERTY(QString outputRoot READ outputRoot WRITE setOutputRoot NOTIFY outputRootChanged)
    Q_PROPERTY(int vidSteps READ vidSteps WRITE setVidSteps NOTIFY vidStepsChanged)
    Q_PROPERTY(double vidGuidance READ vidGuidance WRITE setVidGuidance NOTIFY vidGuidanceChanged)
    Q_PROPERTY(int vidFrames READ vidFrames WRITE setVidFrames NOTIFY vidFramesChanged)
    Q_PROPERTY(QString vidAspect READ vidAspect WRITE setVidAspect NOTIFY vidAspectChanged)
    Q_PROPERTY(bool vidSmooth READ vidSmooth WRITE setVidSmooth NOTIFY vidSmoothChanged)
    Q_PROPERTY(QString vidModel READ vidModel WRITE setVidModel NOTIFY vidModelChanged)
    Q_PROPERTY(QString engineScriptPath READ engineScriptPath WRITE setEngineScriptPath NOTIFY
                   engineScriptPathChanged)
    Q_PROPERTY(bool didOnboard READ didOnboard WRITE setDidOnboard NOTIFY didOnboardChanged)
    Q_PROPERTY(
        QString brandLogoPath READ brandLogoPath WRITE setBrandLogoPath NOTIFY brandLogoPathChanged)
    Q_PROPERTY(QString brandCorner READ brandCorner WRITE setBrandCorner NOTIFY brandCornerChanged)
    Q_PROPERTY(QString passHash READ passHash WRITE setPassHash NOTIFY passHashChanged)
    Q_PROPERTY(QString passSalt READ passSalt WRITE setPassSalt NOTIFY passSaltChanged)
    Q_PROPERTY(bool civitaiNSFW READ civitaiNSFW WRITE setCivitaiNSFW NOTIFY civitaiNSFWChanged)
    Q_PROPERTY(QString favoriteModelsCSV READ favoriteModelsCSV WRITE setFavoriteModelsCSV NOTIFY
                   favoriteModelsCSVChanged)
    Q_PROPERTY(QString recentModelsCSV READ recentModelsCSV WRITE setRecentModelsCSV NOTIFY
                   recentModelsCSVChanged)
    Q_PROPERTY(bool photorealBoost READ photorealBoost WRITE setPhotorealBoost NOTIFY
                   photorealBoostChanged)
    Q_PROPERTY(QString fastMode READ fastMode WRITE setFastMode NOTIFY fastModeChanged)

public:
    explicit WindowSettings(QObject* parent = nullptr) : QObject(parent) {}

    // The last applied starter kit's label, shown by the home composer.
    QString activeCaseLabel() const;
    void setActiveCaseLabel(const QString& v);
    // The last applied case's id; read by the generation run.
    QString activeCaseID() const;
    void setActiveCaseID(const QString& v);
    // The chosen output folder (empty: the default projects root). Change it only through
    // AppContext::setOutputRoot, which rebuilds the studio model.
    QString outputRoot() const;
    void setOutputRoot(const QString& v);
    // Video settings panel.
    int vidSteps() const;
    void setVidSteps(int v);
    double vidGuidance() const;
    void setVidGuidance(double v);
    // The video studio declares the same key with its own default of 49.
    int vidFrames() const;
    void setVidFrames(int v);
    QString vidAspect() const;
    void setVidAspect(const QString& v);
    bool vidSmooth() const;
    void setVidSmooth(bool v);
    QString vidModel() const;
    void setVidModel(const QString& v);
    // The user's override of the engine's start script.
    QString engineScriptPath() const;
    void setEngineScriptPath(const QString& v);
    // The first-run tour was dismissed.
    bool didOnboard() const;
    void setDidOnboard(bool v);
    // Logo stamped on social exports; the timeline editor uses the same key.
    QString brandLogoPath() const;
    void setBrandLogoPath(const QString& v);
    QString brandCorner() const;
    void setBrandCorner(const QString& v);
    // The private-projects password's hash and salt (never the password).
    QString passHash() const;
    void setPassHash(const QString& v);
    QString passSalt() const;
    void setPassSalt(const QString& v);
    bool civitaiNSFW() const;
    void setCivitaiNSFW(bool v);
    // Model ids joined by U+0001.
    QString favoriteModelsCSV() const;
    void setFavoriteModelsCSV(const QString& v);
    QString recentModelsCSV() const;
    void setRecentModelsCSV(const QString& v);
    bool photorealBoost() const;
    void setPhotorealBoost(bool v);
    // The speed tier: "off", "fast" or "turbo".
    QString fastMode() const;
    void setFastMode(const QString& v);

    // Tells every key's listeners to read again (after another writer changed the store).
    void reload();

signals:
    void activeCaseLabelChanged();
    void activeCaseIDChanged();
    void outputRootChanged();
    void vidStepsChanged();
    void vidGuidanceChanged();
    void vidFramesChanged();
    void vidAspectChanged();
    void vidSmoothChanged();
    void vidModelChanged();
    void engineScriptPathChanged();
    void didOnboardChanged();
    void brandLogoPathChanged();
    void brandCornerChanged();
    void passHashChanged();
    void passSaltChanged();
    void civitaiNSFWChanged();
    void favoriteModelsCSVChanged();
    void recentModelsCSVChanged();
    void photorealBoostChanged();
    void fastModeChanged();
};

}  // namespace kelmora
