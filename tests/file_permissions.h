#pragma once
// Tests of read-only folders and write-protected files run as root too (as
// they do in CI). HoldFilePermissions() gives up, for the rest of the test
// process, the capabilities that let root pass over file permissions, so the
// permission bits hold for it as for any user; CTest runs every test in a
// process of its own. Programs the test starts are not affected.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <string>

namespace dalvos_test {

// Whether a file can be made in a folder without write access, tried in a
// scratch folder below `folder`.
inline bool CanWriteIntoReadOnlyFolder(const std::string& folder)
{
  const QString ro = QString::fromStdString(folder) + QStringLiteral("/.permissions-probe");
  QDir().mkpath(ro);
  QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QFile probe(ro + QStringLiteral("/x"));
  const bool written = probe.open(QIODevice::WriteOnly);
  probe.close();
  QFile::remove(probe.fileName());
  QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QDir().rmdir(ro);
  return written;
}

// Answers whether permissions hold now, checked in a scratch folder below
// `folder`.
inline bool HoldFilePermissions(const std::string& folder)
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) == 0) {
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
      data[cap / 32].effective &= ~(1u << (cap % 32));
      data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    ::syscall(SYS_capset, &header, data);
  }
  return !CanWriteIntoReadOnlyFolder(folder);
}

} // namespace dalvos_test
