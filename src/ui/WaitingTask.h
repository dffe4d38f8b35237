#pragma once
// A piece of database work run off the user-interface thread, on an attachment of its
// own, while the wait form shows; the window keeps painting. "Cancelar" stops the
// running query on the server.
//
//   const bool feito = ui::runWithWaitForm(params, [&](fb::Attachment& att) { ... }, this);

#include "platform/firebird/Firebird.h"

#include <functional>

class QWidget;

namespace velmora::ui {

// Runs `trabalho` on a worker thread and waits in a local event loop. Returns false
// when the user cancelled; the work's own error is thrown here.
bool runWithWaitForm(const fb::ConnectParams& params, const std::function<void(fb::Attachment&)>& trabalho,
                     QWidget* parent);

}  // namespace velmora::ui
