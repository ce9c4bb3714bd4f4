#include "transitions/styles/CrossFade.h"

namespace mq {

void CrossFade(const StyleInput&, QImage&) {}

}  // namespace mq
