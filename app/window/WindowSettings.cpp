/*
 * Implements the persisted window settings as one getter and setter pair per QSettings key, each
 * with its own default. Getters read the store on every call through read, so nothing is cached.
 * Setters go through write, which stores the value and reports a change only when it differs from
 * what the getter returned; the setter emits that key's signal just then. reload emits every
 * signal after another writer has changed the store.
 */
#include "WindowSettings.h"

#include <QSettings>

namespace kelmora {

namespace {

// Every access reads the store, so a value written elsewhere (another window, the
// preferences) is what the next read sees.
QVariant read(const char* key) {
    // A fresh QSettings takes the application's organisation and name, so these must be set before
    // the first access. An absent key gives an invalid QVariant, which each getter turns into its
    // default.
    return QSettings().value(QLatin1String(key));
}

// Stores value under key and returns whether it differs from current, which is the getter's result
// just before the call.
template <class T>
bool write(const char* key, const T& current, const T& value) {
    // The write is skipped only when the value is equal and the key already exists. Writing the
    // default to an empty store still saves it, so later reads no longer depend on the getter's
    // default, but no signal fires.
    if (current == value && QSettings().contains(QLatin1String(key))) return false;
    QSettings().setValue(QLatin1String(key), value);
    // For example, on an empty store setVidFrames(13) writes 13 and returns false, because 13 is
    // the default; setVidFrames(20) then writes and returns true.
    return current != value;
}

}  // namespace

QString WindowSettings::activeCaseLabel() const {
    const QVariant v = read("activeCaseLabel");
    // A missing key reads as an empty string, the same as an explicitly stored empty one.
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setActiveCaseLabel(const QString& v) {
    if (write("activeCaseLabel", activeCaseLabel(), v)) emit activeCaseLabelChanged();
}

QString WindowSettings::activeCaseID() const {
    const QVariant v = read("activeCaseID");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setActiveCaseID(const QString& v) {
    if (write("activeCaseID", activeCaseID(), v)) emit activeCaseIDChanged();
}

QString WindowSettings::outputRoot() const {
    const QVariant v = read("outputRoot");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setOutputRoot(const QString& v) {
    if (write("outputRoot", outputRoot(), v)) emit outputRootChanged();
}

int WindowSettings::vidSteps() const {
    const QVariant v = read("vid_steps");
    bool ok = false;
    const int value = v.toInt(&ok);
    // Stored text that does not parse as an integer, such as "abc", falls back to the default 0,
    // just like a missing key.
    return v.isValid() && ok ? value : 0;
}
void WindowSettings::setVidSteps(int v) {
    if (write("vid_steps", vidSteps(), v)) emit vidStepsChanged();
}

double WindowSettings::vidGuidance() const {
    const QVariant v = read("vid_guidance");
    bool ok = false;
    const double value = v.toDouble(&ok);
    // write compares doubles exactly, so a guidance that differs only by rounding still counts as
    // a change and emits.
    return v.isValid() && ok ? value : 5.0;
}
void WindowSettings::setVidGuidance(double v) {
    if (write("vid_guidance", vidGuidance(), v)) emit vidGuidanceChanged();
}

int WindowSettings::vidFrames() const {
    const QVariant v = read("vid_frames");
    bool ok = false;
    const int value = v.toInt(&ok);
    return v.isValid() && ok ? value : 13;
}
void WindowSettings::setVidFrames(int v) {
    if (write("vid_frames", vidFrames(), v)) emit vidFramesChanged();
}

QString WindowSettings::vidAspect() const {
    const QVariant v = read("vid_aspect");
    return v.isValid() ? v.toString() : QStringLiteral("land");
}
void WindowSettings::setVidAspect(const QString& v) {
    if (write("vid_aspect", vidAspect(), v)) emit vidAspectChanged();
}

bool WindowSettings::vidSmooth() const {
    const QVariant v = read("vid_smooth");
    // QVariant's toBool turns stored text into false only for "", "0" or "false" in any case, so
    // "no" reads as true.
    return v.isValid() ? v.toBool() : true;
}
void WindowSettings::setVidSmooth(bool v) {
    if (write("vid_smooth", vidSmooth(), v)) emit vidSmoothChanged();
}

QString WindowSettings::vidModel() const {
    const QVariant v = read("vid_model");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setVidModel(const QString& v) {
    if (write("vid_model", vidModel(), v)) emit vidModelChanged();
}

QString WindowSettings::engineScriptPath() const {
    const QVariant v = read("engineScriptPath");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setEngineScriptPath(const QString& v) {
    if (write("engineScriptPath", engineScriptPath(), v)) emit engineScriptPathChanged();
}

bool WindowSettings::didOnboard() const {
    // The stored key is not the property's name; changing it would make every reader see false
    // again.
    const QVariant v = read("didOnboardV1");
    return v.isValid() ? v.toBool() : false;
}
void WindowSettings::setDidOnboard(bool v) {
    if (write("didOnboardV1", didOnboard(), v)) emit didOnboardChanged();
}

QString WindowSettings::brandLogoPath() const {
    const QVariant v = read("brand_logo");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setBrandLogoPath(const QString& v) {
    if (write("brand_logo", brandLogoPath(), v)) emit brandLogoPathChanged();
}

QString WindowSettings::brandCorner() const {
    const QVariant v = read("brand_corner");
    return v.isValid() ? v.toString() : QStringLiteral("tr");
}
void WindowSettings::setBrandCorner(const QString& v) {
    if (write("brand_corner", brandCorner(), v)) emit brandCornerChanged();
}

QString WindowSettings::passHash() const {
    const QVariant v = read("privatePassHash");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setPassHash(const QString& v) {
    if (write("privatePassHash", passHash(), v)) emit passHashChanged();
}

QString WindowSettings::passSalt() const {
    const QVariant v = read("privatePassSalt");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setPassSalt(const QString& v) {
    if (write("privatePassSalt", passSalt(), v)) emit passSaltChanged();
}

bool WindowSettings::civitaiNSFW() const {
    const QVariant v = read("civitaiNSFW");
    return v.isValid() ? v.toBool() : false;
}
void WindowSettings::setCivitaiNSFW(bool v) {
    if (write("civitaiNSFW", civitaiNSFW(), v)) emit civitaiNSFWChanged();
}

QString WindowSettings::favoriteModelsCSV() const {
    const QVariant v = read("favoriteModels");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setFavoriteModelsCSV(const QString& v) {
    if (write("favoriteModels", favoriteModelsCSV(), v)) emit favoriteModelsCSVChanged();
}

QString WindowSettings::recentModelsCSV() const {
    const QVariant v = read("recentModels");
    return v.isValid() ? v.toString() : QStringLiteral("");
}
void WindowSettings::setRecentModelsCSV(const QString& v) {
    if (write("recentModels", recentModelsCSV(), v)) emit recentModelsCSVChanged();
}

bool WindowSettings::photorealBoost() const {
    const QVariant v = read("photorealBoost");
    return v.isValid() ? v.toBool() : false;
}
void WindowSettings::setPhotorealBoost(bool v) {
    if (write("photorealBoost", photorealBoost(), v)) emit photorealBoostChanged();
}

QString WindowSettings::fastMode() const {
    const QVariant v = read("fastMode");
    return v.isValid() ? v.toString() : QStringLiteral("off");
}
void WindowSettings::setFastMode(const QString& v) {
    if (write("fastMode", fastMode(), v)) emit fastModeChanged();
}

// Emits each signal without reading or comparing, so listeners re-read even keys that did not
// change. No cache needs resetting, because every getter reads the store.
void WindowSettings::reload() {
    emit activeCaseLabelChanged();
    emit activeCaseIDChanged();
    emit outputRootChanged();
    emit vidStepsChanged();
    emit vidGuidanceChanged();
    emit vidFramesChanged();
    emit vidAspectChanged();
    emit vidSmoothChanged();
    emit vidModelChanged();
    emit engineScriptPathChanged();
    emit didOnboardChanged();
    emit brandLogoPathChanged();
    emit brandCornerChanged();
    emit passHashChanged();
    emit passSaltChanged();
    emit civitaiNSFWChanged();
    emit favoriteModelsCSVChanged();
    emit recentModelsCSVChanged();
    emit photorealBoostChanged();
    emit fastModeChanged();
}

}  // namespace kelmora
