/*
 * Defines the one shared settings object, which starts with the header's defaults.
 */
#include "displaysettings.h"

DisplaySettings g_displaySettings;
