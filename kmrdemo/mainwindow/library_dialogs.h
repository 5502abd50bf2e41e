// The library's message boxes and file-open dialog, shown by this program. The library may
// call from its worker or reader threads; the dialog always runs on the GUI thread and the
// calling thread waits until the operator has closed it.
#pragma once

#include <QString>

class QWidget;

namespace station {
class LumavoLibrary;
} // namespace station

namespace kmrdemo {

using namespace station;

namespace library_dialogs {

// Installs both hooks; parent is the window the dialogs are modal to.
void install(LumavoLibrary &library, QWidget *parent);
// While off (during the exit step, when the library may join a worker that is waiting
// for a dialog) the hooks print to standard error and cancel instead of showing dialogs.
void setShowDialogs(bool show);

// "Desc (*.fclk)|*.fclk||" (the Windows form) or a Qt filter, as a Qt filter.
QString toQtFilter(const QString &filter);

} // namespace library_dialogs
} // namespace kmrdemo
