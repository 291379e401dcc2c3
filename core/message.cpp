#include "core/message.h"

#include <cstdlib>

#include "core/message_switchboard.h"
#include "core/program_services.h"
#include "core/task_tracker.h"
#include "platform/message_post.h"

bool KFX_Message::Send() { return SendThrough(theProgramServices.GetSwitchboard()); }

bool KFX_Message::SendThrough(KFX_MessageSwitchboard& switchboard) {
  KFX_DebugTaskTracker& tracker = TheDebugTaskTracker();
  if (tracker.IsEnabled() && tracker.LogsSwitchboardMessages()) {
    KFX_TaskScope scope(name ? name : "", tracker);
    return switchboard.Dispatch(this);
  }
  return switchboard.Dispatch(this);
}

bool KFX_Message::Post(void* data1, intptr_t data2, bool deleteAfterHandling) {
  this->data1 = data1;
  this->data2 = data2;
  this->deleteAfterHandling = deleteAfterHandling;
  posted = true;
  if (KFX_PostWindowMessage(theProgramServices.MainWindow(), kWindowMessage, this)) return true;
  posted = false;
  return false;
}

void KFX_Message::Release() {
  if (freeData1) std::free(data1);
  if (freeData2) std::free(reinterpret_cast<void*>(data2));
  data1 = nullptr;
  data2 = 0;
  freeData1 = freeData2 = false;
  if (deleteAfterHandling) {
    delete this;
  } else {
    posted = false;
  }
}
