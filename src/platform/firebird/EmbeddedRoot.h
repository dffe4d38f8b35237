#pragma once
// The embedded engine's own configuration root. Internal to this folder.
//
// Firebird 3's embedded engine reads ServerMode only from the firebird.conf of its
// root, never per attachment. The installation's default (Super) takes each database
// file for one process, so the desktop program and a scheduled job could not read one
// file at once. A root of our own says SuperClassic and includes the installation's
// files for everything else; FIREBIRD points the client library at it.

#include <QString>

namespace velmora::fb::detail {

// The installation's root (firebird.conf, intl/libfbintl.so) of the client library
// that lives in `libraryFolder`; empty when none is found there.
QString installationRoot(const QString& libraryFolder);

// Where this user's shared root for `installation` is kept.
QString sharedRootFolder(const QString& installation);

// Writes or refreshes in `folder` a root that runs the embedded engine as SuperClassic
// and takes everything else from `installation`. False (with the reason) when it
// cannot; the engine then keeps the installation's mode.
bool prepareSharedRoot(const QString& folder, const QString& installation, QString* why = nullptr);

// Points FIREBIRD at the shared root of the client library loaded as `libraryHandle`,
// unless the environment already names a root. Must run before the library is first
// asked for its master interface: the root is read once, then.
void useSharedEmbeddedRoot(void* libraryHandle);

}  // namespace velmora::fb::detail
