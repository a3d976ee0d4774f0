/*
 * Ends the publisher SDK's delivery and threads and, for tests, also clears the state its
 * process-wide objects keep.
 */
#include "sdk/QuorvelSdk.h"

#include "sdk/LogSendService.h"
#include "sdk/QActions.h"
#include "sdk/QConfig.h"
#include "sdk/QDataPool.h"
#include "sdk/QGameObj.h"
#include "sdk/QLogs.h"
#include "sdk/QRepos.h"
#include "sdk/QThreadService.h"
#include "sdk/QuorvelMain.h"
#include "sdk/QuorvelSettings.h"

namespace sw {

void QuorvelSdk::Shutdown() {
  LogSendService::Instance().Stop();
  QBackground::JoinAll();
}

void QuorvelSdk::ResetForTests() {
  // Delivery is stopped and the threads joined first, so none of them is still using the objects
  // reset below.
  Shutdown();
  LogSendService::Reset();
  QDataPool::Instance().Unload();
  QuorvelConfig::ClearCache();
  QuorvelMain::Reset();
  QGameObj::Reset();
  QThreadService::Reset();
  QConfigRepo::OnUpdateFromNet().Clear();
  QDeviceInfoRepo::Refresh();
  QLogFactory::ResetRun();
  QClock::Reset();
}

}  // namespace sw
