/*
 * Hands a heap message to the window queue and frees its flagged payload once it is handled.
 */
#include "core/message.h"

#include <cstdlib>

#include "platform/message_post.h"

// Send and SendThrough are in message_switchboard.cpp.

bool KFX_Message::Post(void* data1, intptr_t data2, bool deleteAfterHandling) {
  this->data1 = data1;
  this->data2 = data2;
  this->deleteAfterHandling = deleteAfterHandling;
  posted = true;
  // After a successful post nothing here touches the message again, since its handler may already
  // have deleted it.
  if (KFX_PostWindowMessage(KFX_MessageWindow(), kWindowMessage, this)) return true;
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
