#include "social/zoxSocialContentManager.h"

// The interface's defaults are the whole service: nothing is shared.
namespace {
constinit zoxSocialContentManager socialContentManagerLocal;
}

zoxSocialContentManager* zoxSocial::cUserContent = &socialContentManagerLocal;
