#include "VoixSynthetique.h"
