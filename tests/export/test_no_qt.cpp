// The export layer stays free of Qt: this source includes every export header and fails to compile if
// any of them pulls Qt in.
#include "export/asm_writer.h"
#include "export/export_command.h"
#include "export/export_texts.h"
#include "file_writing/file_writer.h"
#include "export/layers.h"
#include "export/rle.h"

#ifdef QT_CORE_LIB
#error "the export layer must not include Qt"
#endif
