// The model pickers: the popover with favourites, cloud and local models, the selected one
// marked.
#include <QHBoxLayout>

#include "Boards.h"
#include "WindowShot.h"
#include "app/design/Popover.h"
#include "app/library/ModelPickerPopover.h"
#include "app/window/ContentView.h"
#include "app/window/WorkspaceArea.h"

namespace kelmora::gallery {

QList<Board> libraryBoards(const QString&) {
    return {
        {u"library-model-picker"_qs,
         [] {
             return windowShot([](ContentView& v) {
                 v.state().workspace().setShowHome(false);
                 StudioModel& model = v.model();
                 model.setSelectedModelID(u"flux-2-pro"_qs);
                 auto* popover = new Popover(&v);
                 popover->setContent(new ModelPickerPopover(model, false));
                 QWidget* anchor = v.workspaceArea();
                 popover->showFor(anchor, Popover::Edge::below);
                 popover->move(120, 80);
             });
         }},
    };
}

}  // namespace kelmora::gallery
