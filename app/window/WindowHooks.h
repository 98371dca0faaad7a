#pragma once
// The window's hooks by name, with whether each is filled, in the order WindowActions declares
// them: the check that the built window's areas filled every hook a control calls (an empty
// one would make its control do nothing). hookCount keeps the list complete: a hook added to
// WindowActions without a line here fails to build.

#include <QList>
#include <QString>
#include <cstddef>
#include <functional>
#include <utility>

#include "WindowActions.h"

namespace kelmora::windowhooks {

inline constexpr std::size_t hookCount = 33;

// All hooks are std::function objects of one size, so the count follows from the record's size.
static_assert(sizeof(WindowActions) == hookCount * sizeof(std::function<void()>),
              "every hook of WindowActions is listed in windowhooks::states()");

inline QList<std::pair<QString, bool>> states(const WindowActions& a) {
    QList<std::pair<QString, bool>> out{
        {QStringLiteral("runGenerate"), bool(a.runGenerate)},
        {QStringLiteral("generateRefusal"), bool(a.generateRefusal)},
        {QStringLiteral("navigateHistory"), bool(a.navigateHistory)},
        {QStringLiteral("deleteGen"), bool(a.deleteGen)},
        {QStringLiteral("exportImage"), bool(a.exportImage)},
        {QStringLiteral("openInpaint"), bool(a.openInpaint)},
        {QStringLiteral("applyInpaint"), bool(a.applyInpaint)},
        {QStringLiteral("applyOutpaint"), bool(a.applyOutpaint)},
        {QStringLiteral("generateVariations"), bool(a.generateVariations)},
        {QStringLiteral("kenBurns"), bool(a.kenBurns)},
        {QStringLiteral("fastUpscale"), bool(a.fastUpscale)},
        {QStringLiteral("creativeUpscale"), bool(a.creativeUpscale)},
        {QStringLiteral("renderSequence"), bool(a.renderSequence)},
        {QStringLiteral("startModelDownload"), bool(a.startModelDownload)},
        {QStringLiteral("downloadFastTier"), bool(a.downloadFastTier)},
        {QStringLiteral("selectFastMode"), bool(a.selectFastMode)},
        {QStringLiteral("downloadEditModel"), bool(a.downloadEditModel)},
        {QStringLiteral("toggleNSFW"), bool(a.toggleNSFW)},
        {QStringLiteral("beforeDownloadMessage"), bool(a.beforeDownloadMessage)},
        {QStringLiteral("startKit"), bool(a.startKit)},
        {QStringLiteral("confirmKit"), bool(a.confirmKit)},
        {QStringLiteral("addProject"), bool(a.addProject)},
        {QStringLiteral("loadSettings"), bool(a.loadSettings)},
        {QStringLiteral("editImage"), bool(a.editImage)},
        {QStringLiteral("copyToClipboard"), bool(a.copyToClipboard)},
        {QStringLiteral("imageMenu"), bool(a.imageMenu)},
        {QStringLiteral("copySettings"), bool(a.copySettings)},
        {QStringLiteral("pasteSettings"), bool(a.pasteSettings)},
        {QStringLiteral("removeBackground"), bool(a.removeBackground)},
        {QStringLiteral("removeBackgroundAI"), bool(a.removeBackgroundAI)},
        {QStringLiteral("exportSocial"), bool(a.exportSocial)},
        {QStringLiteral("exportSocialAll"), bool(a.exportSocialAll)},
        {QStringLiteral("replaceBackground"), bool(a.replaceBackground)},
    };
    return out;
}

}  // namespace kelmora::windowhooks
