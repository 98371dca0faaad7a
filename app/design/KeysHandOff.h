#pragma once
// A control that is turned off or hidden while it has the keys hands them on: Qt gives them to
// the next control in the window, where a stray Space or Return would press or toggle something
// the user never meant to touch (a run's Generate handed them to the checkbox below it). A
// studio calls this before turning its Generate off for a run:
//
//     KeysHandOff::away(m_generate, m_prompt);   // the keys go back to the prompt being typed
//     m_generate->setEnabled(false);
//
// Nothing happens when the control does not have the keys.

class QWidget;

namespace kelmora::KeysHandOff {

// When `from` has the keys, gives them to `to` if it is shown and takes keys, else to no control
// (the window keeps its shortcuts).
void away(QWidget* from, QWidget* to);

}  // namespace kelmora::KeysHandOff
