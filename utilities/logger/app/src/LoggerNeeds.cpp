#include "logger/LoggerNeeds.h"

#include <win/assert.h>

#include "logger/AddInHost.h"
#include "logger/DataView.h"
#include "logger/EventStore.h"
#include "logger/LgrFile.h"
#include "logger/LogIntake.h"
#include "logger/LoggerAppCore.h"
#include "logger/LoggerNetworkControl.h"
#include "logger/MainFrame.h"
#include "logger/ViewSchemes.h"

std::vector<std::string> EmptyLoggerNeeds(const LoggerParts& parts) {
  std::vector<std::string> empty;
  auto need = [&](bool filled, const char* name) {
    if (!filled) empty.emplace_back(name);
  };
  need(parts.store != nullptr, "LoggerParts::store");
  need(parts.schemes != nullptr, "LoggerParts::schemes");
  need(parts.app != nullptr, "LoggerParts::app");
  need(parts.intake != nullptr, "LoggerParts::intake");
  need(parts.network != nullptr, "LoggerParts::network");
  need(parts.addIns != nullptr, "LoggerParts::addIns");
  need(parts.frame != nullptr, "LoggerParts::frame");
  if (!empty.empty()) return empty;

  // The new-event path: the scheme it tests, the save-and-clear trigger, Log To
  // File, and the host that tells the view and the peers.
  CEventStore& store = *parts.store;
  need(store.GetViewScheme() == &parts.schemes->m_current, "CEventStore::SetViewScheme");
  need(store.GetSaveAndClear() != nullptr, "CEventStore::SetSaveAndClear");
  need(store.GetLogToFile() != nullptr, "CEventStore::SetLogToFile");
  need(store.GetHost() != nullptr, "CEventStore::SetHost");

  // The list view, and what it fills: the rows follow a switch of scheme, and
  // save-and-clear runs when the store asks.
  CDataView* view = CDataView::GetView();
  need(view != nullptr, "CDataView::GetView");
  need(static_cast<bool>(parts.schemes->m_onSchemeChanged), "CViewSchemeList::m_onSchemeChanged");
  need(view && view->GetContext().saveAndClear, "DataViewContext::saveAndClear");
  need(view && view->GetContext().series != nullptr, "DataViewContext::series");

  // The frame: its status panes, the alarm's beep, the views menu, the port panes
  // and the word that Log To File stopped.
  const MainFrameContext& frame = parts.frame->GetContext();
  need(frame.store == parts.store, "MainFrameContext::store");
  need(frame.app == parts.app, "MainFrameContext::app");
  need(frame.schemes == parts.schemes, "MainFrameContext::schemes");
  need(frame.saveAndClear == store.GetSaveAndClear(), "MainFrameContext::saveAndClear");
  need(frame.profile != nullptr, "MainFrameContext::profile");
  need(frame.logToFile != nullptr && frame.logToFile == store.GetLogToFile(), "MainFrameContext::logToFile");

  // The add-ins: every call made on the intake thread, and the program kept
  // alive while their sinks exist.
  CLoggerAppCore& app = *parts.app;
  need(static_cast<bool>(app.m_activatePort), "CLoggerAppCore::m_activatePort");
  need(static_cast<bool>(app.m_deactivatePort), "CLoggerAppCore::m_deactivatePort");
  need(static_cast<bool>(app.m_setupPort), "CLoggerAppCore::m_setupPort");
  need(static_cast<bool>(app.m_portStatusText), "CLoggerAppCore::m_portStatusText");
  need(static_cast<bool>(app.m_onModuleLock), "CLoggerAppCore::m_onModuleLock");
  need(app.m_mainWindow != nullptr, "CLoggerAppCore::m_mainWindow");
  need(static_cast<bool>(parts.intake->m_onStarted), "CMyThread::m_onStarted");
  need(static_cast<bool>(parts.intake->m_onStopping), "CMyThread::m_onStopping");
  // An add-in's refresh and columns reach the list view by its handle.
  need(view && parts.addIns->GetListView() == view->GetSafeHwnd(), "CAddInHost::SetListView");
  // Events flow into the store (held until then).
  need(parts.intake->m_wndIntake.ListViewExists(), "CLogIntakeWnd::SetListViewExists");

  // The peers' commands act on the program's document, schemes and view.
  need(parts.network->GetTarget() != nullptr, "CLoggerNetworkControl::SetTarget");
  return empty;
}

void CheckLoggerNeeds(const LoggerParts& parts) {
  const std::vector<std::string> empty = EmptyLoggerNeeds(parts);
  if (empty.empty()) return;
  // The same stop as a broken assumption, in the release build as well.
  nv::AssertFailed(__FILE__, __LINE__, (empty.front() + " is not filled").c_str(),
                   "a need of the Logger's parts is not filled at start");
}
