#pragma once
// The timeline header's and sheets' small buttons: the studio's LabelButton (a symbol and a
// one-line label in one colour, drawn at 94 % while pressed, with an optional capsule).
//
//     auto* music = new TimelineLabelButton(u"music.note"_qs, this);
//     music->setLabel("Music");  music->setColor(DT::textDim);

#include "app/design/LabelButton.h"

namespace kelmora {

class TimelineLabelButton : public LabelButton {
    Q_OBJECT
public:
    using LabelButton::LabelButton;
};

}  // namespace kelmora
