/*
 * Lets Loggers steer each other over the network: an incoming message is parsed into a command,
 * checked and run against the local target, and the Send methods pack the same commands for one
 * peer or for all joined peers. OnDataMessage hands the parsed command to RunCommand, which acts
 * on the target or on the list of peers. m_peerLock guards that list. A non-empty path or folder
 * from the network has to pass StaysInItsDrive before the target gets it. SendNetCmd refuses to
 * send while the channel is not open.
 */
#include "logger/LoggerNetworkControl.h"

#include <win/kernel.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include <algorithm>
#include <string_view>
#include <sys/stat.h>

#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/SaveAndClear.h"
#include "logger/ViewSchemes.h"

bool CLoggerNetCoreTarget::SaveLogCopy(const std::string& path) { return m_doc.SavePrefixCopy(path, 0) >= 0; }

void CLoggerNetCoreTarget::SaveAndClearAll() {
  CSaveAndClear::Saver saver = [this](const std::string& path, DWORD count, DWORD& written) {
    long n = m_doc.SavePrefixCopy(path, count);
    if (n < 0) return false;
    written = static_cast<DWORD>(n);
    return true;
  };
  m_saveAndClear.Step(m_store, 0, saver, m_rebuildRows);
}

CLoggerNetworkControl::~CLoggerNetworkControl() { CLoggerNetworkControl::Close(); }

bool CLoggerNetworkControl::OpenControl(const char* subChannel, int firstInstance) {
  // Without a sub-channel nothing is opened and the answer is still true, so a true result does
  // not mean that IsOpen holds.
  if (!subChannel || !*subChannel) return true;
  return Open(kGroup, subChannel, firstInstance) != 0;
}

void CLoggerNetworkControl::Close() { CAsyncGlobalComm::Close(); }

namespace {

// The file system's own name for a folder or file, links followed; empty
// when it does not exist.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

bool Inside(const std::string& path, const std::string& folder) {
  if (folder == "/") return true;
  // The character after the folder must be a separator: /d/c holds /d/c/logs but not /d/c2. The
  // root is handled above because it already ends in its separator.
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

}  // namespace

bool CLoggerNetworkControl::StaysInItsDrive(const std::string& path) {
  // A drive letter, a colon and a separator: a path that names no drive (a
  // relative one, one from the root of the file system, a share) names no
  // folder a peer could be held to.
  if (path.size() < 3 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
      (path[2] != '\\' && path[2] != '/'))
    return false;
  char root[4096];
  DWORD n = NvGetDriveRoot(path[0], root, sizeof root);
  if (n == 0 || n >= sizeof root) return false;
  const std::string drive = nv::LexicalAbsolute(root, "/");
  // ".." resolved on the text first, as a reader of the command sees it...
  const std::string target = nv::LexicalAbsolute(nv::MapPath(path), "/");
  if (!Inside(target, drive)) return false;
  // ...then on the disk: a link inside the drive's folder may lead out of it.
  const std::string realDrive = RealPath(drive);
  if (realDrive.empty()) return false;
  std::string existing = target;
  struct stat st {};
  // Climbs to the nearest part that exists, since the file to save may not be there yet: with only
  // /d/c present, /d/c/new/a.lgr is cut to /d/c/new and then to /d/c. lstat does not follow links,
  // so a dangling link stops the climb; RealPath then gives an empty name for it and the path is
  // refused.
  while (::lstat(existing.c_str(), &st) != 0) {
    size_t slash = existing.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    existing.resize(slash);
  }
  const std::string realExisting = RealPath(existing);
  return !realExisting.empty() && Inside(realExisting, realDrive);
}

bool CLoggerNetworkControl::IsAcceptedSavePath(const std::string& path) {
  // The length is tested first, because size() - 4 would wrap on a shorter text and substr would
  // throw. Case does not matter, so .LGR passes too.
  return path.size() >= 4 && EqualNoCase(std::string_view(path).substr(path.size() - 4), ".lgr") &&
         StaysInItsDrive(path);
}

bool CLoggerNetworkControl::IsAcceptedAutoSave(const std::string& folder, const std::string& prefix) {
  // The prefix begins each file name of the series and names its ini file:
  // a name, never a path.
  if (prefix.find_first_of("\\/:") != std::string::npos || prefix == "." || prefix == "..") return false;
  // No folder keeps the series where the Logger runs.
  return folder.empty() || StaysInItsDrive(folder);
}

// With a target the command goes to it alone. With null it goes to each peer; one failed send
// makes the result false but does not stop the others, and an empty list gives true. Null texts
// are sent as empty ones.
bool CLoggerNetworkControl::SendNetCmd(const char* target, BYTE command, int a, int b, const char* s1, const char* s2,
                                       const char* s3) {
  if (!IsOpen()) return false;
  NetCmd cmd;
  cmd.command = command;
  cmd.a = a;
  cmd.b = b;
  cmd.s1 = s1 ? s1 : "";
  cmd.s2 = s2 ? s2 : "";
  cmd.s3 = s3 ? s3 : "";
  std::vector<BYTE> bytes = BuildNetCmd(cmd);
  if (target) return SendData(bytes.data(), static_cast<DWORD>(bytes.size()), target) != 0;
  std::lock_guard<std::recursive_mutex> lock(m_peerLock);
  bool ok = true;
  for (const std::string& peer : m_peers)
    if (!SendData(bytes.data(), static_cast<DWORD>(bytes.size()), peer)) ok = false;
  return ok;
}

bool CLoggerNetworkControl::SendClearLog(const char* target) {
  return SendNetCmd(target, NetCmd::ClearLog, 0, 0, "", "", "");
}
bool CLoggerNetworkControl::SendSetCriterion(BYTE kind, int index, const char* seq, const char* lvl, const char* txt,
                                             const char* target) {
  // The receiving SetCriterion reads these back by place: kind in a, index in b, the rule texts in
  // s1 to s3.
  return SendNetCmd(target, NetCmd::SetCriterion, kind, index, seq, lvl, txt);
}
bool CLoggerNetworkControl::SendSelectView(const char* name, const char* target) {
  return SendNetCmd(target, NetCmd::SelectView, 0, 0, name, "", "");
}
bool CLoggerNetworkControl::SendSaveLog(const char* path, const char* target) {
  return SendNetCmd(target, NetCmd::SaveLog, 0, 0, path, "", "");
}
bool CLoggerNetworkControl::SendSetAutoSave(bool active, int count, const char* folder, const char* prefix,
                                            const char* target) {
  return SendNetCmd(target, NetCmd::SetAutoSave, active ? 1 : 0, count, folder, prefix, "");
}
bool CLoggerNetworkControl::SendJoin(const char* target) { return SendNetCmd(target, NetCmd::Join, 0, 0, "", "", ""); }
bool CLoggerNetworkControl::SendLeave(const char* target) { return SendNetCmd(target, NetCmd::Leave, 0, 0, "", "", ""); }

bool CLoggerNetworkControl::SendCriticalEvent(const char* text, const char* fileName, int line, int autoSaveNumber) {
  // Held across the test and the send. SendNetCmd locks again on the same thread, which works only
  // because the mutex is recursive. With no peers the answer is true even when the channel is
  // closed.
  std::lock_guard<std::recursive_mutex> lock(m_peerLock);
  if (m_peers.empty()) return true;
  return SendNetCmd(nullptr, NetCmd::CriticalEvent, line, autoSaveNumber, text, fileName, "");
}

std::vector<std::string> CLoggerNetworkControl::GetPeers() {
  std::lock_guard<std::recursive_mutex> lock(m_peerLock);
  return m_peers;
}

void CLoggerNetworkControl::OnDataMessage(const BYTE* data, DWORD length, const std::string& senderId) {
  NetCmd cmd;
  if (!ParseNetCmd(data, length, cmd)) return;
  RunCommand(cmd, senderId);
}

void CLoggerNetworkControl::RunCommand(const NetCmd& cmd, const std::string& senderId) {
  m_currentSender = senderId;
  switch (cmd.command) {
    case NetCmd::ClearLog:
      if (m_target)
        if (HWND frame = m_target->GetFrameWindow()) ::SendMessage(frame, WM_COMMAND, kNewCommand, 0);
      break;
    case NetCmd::SetCriterion:
      SetCriterion(cmd);
      break;
    case NetCmd::SelectView:
      if (m_target && m_target->GetSchemes()) m_target->GetSchemes()->SelectSchemeByName(cmd.s1.c_str());
      break;
    case NetCmd::SaveLog:
      if (!m_target || !m_target->HasListView()) break;
      if (cmd.s1.empty())
        m_target->SaveAndClearAll();
      else if (IsAcceptedSavePath(cmd.s1))
        m_target->SaveLogCopy(cmd.s1);
      break;
    case NetCmd::SetAutoSave:
      if (!IsAcceptedAutoSave(cmd.s1, cmd.s2)) break;
      if (CSaveAndClear* s = m_target ? m_target->GetSaveAndClear() : nullptr) {
        // The running session ends before its settings are replaced. The check above comes first,
        // so a refused command leaves the session alone.
        s->EndSession();
        s->Configure(cmd.a != 0, static_cast<DWORD>(cmd.b), cmd.s1, cmd.s2);
      }
      break;
    case NetCmd::Join: {
      if (senderId.size() > CAsyncNetFilter::kMaxSenderId) break;
      std::lock_guard<std::recursive_mutex> lock(m_peerLock);
      // Compared without case, so a peer that joins twice keeps one entry and gets each event
      // once. When the list is full, the entry at the front, the earliest to join, makes room for
      // the new one.
      bool known = std::any_of(m_peers.begin(), m_peers.end(),
                               [&](const std::string& p) { return EqualNoCase(p, senderId); });
      if (known) break;
      // Anyone who reaches the group can join under any number of names; each
      // critical event goes to every peer, so their number stays bounded.
      if (m_peers.size() >= kMaxPeers) m_peers.erase(m_peers.begin());
      m_peers.push_back(senderId);
      break;
    }
    case NetCmd::Leave: {
      std::lock_guard<std::recursive_mutex> lock(m_peerLock);
      m_peers.erase(std::remove_if(m_peers.begin(), m_peers.end(),
                                   [&](const std::string& p) { return EqualNoCase(p, senderId); }),
                    m_peers.end());
      break;
    }
    default:
      // The critical-event command is for programs that watch Loggers; a
      // Logger that hears another's does nothing with it.
      break;
  }
}

void CLoggerNetworkControl::SetCriterion(const NetCmd& cmd) {
  CViewSchemeList* schemes = m_target ? m_target->GetSchemes() : nullptr;
  if (!schemes) return;
  // The change is made on a copy and handed over whole, so a bad kind or index leaves the current
  // scheme as it was.
  CViewScheme copy = schemes->m_current;
  int member = -1;
  // Only the low byte of a is the kind. Kinds 0 to 2 are member numbers themselves, kind 3 leads
  // to 3 or 4, and kind 4 counts from 5: index 2 gives member 7, provided that kHighlights is
  // above 2.
  switch (cmd.a & 0xFF) {
    case 0:
    case 1:
    case 2:
      member = cmd.a & 0xFF;
      break;
    case 3:
      if (cmd.b == 0 || cmd.b == 1) member = 3 + cmd.b;
      break;
    case 4:
      if (cmd.b >= 0 && cmd.b < CViewScheme::kHighlights) member = 5 + cmd.b;
      break;
    default:
      break;
  }
  if (member < 0) return;
  copy.Member(member).SetRules(cmd.s1.c_str(), cmd.s2.c_str(), cmd.s3.c_str());
  schemes->SelectScheme(copy);
}
