// The interface IDs of every SDK interface the raw host uses, defined once. The SDK's
// headers declare them; a translation unit that defines INIT_CLASS_IID first also
// defines them.
#define INIT_CLASS_IID
#include "SdkHeaders.h"
