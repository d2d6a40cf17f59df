// The two lists of value names of the parameter table: the room types (tag 2)
// and the qualities (tag 21), in index order. On their own, without the
// parameter framework, so that the image generator draws the same names the
// effect, the editor and the Audio Unit adapter use.
#pragma once

extern char const* const g_ReverbTypeNames[13];
extern char const* const g_QualityNames[3];
