#pragma once
// Where a program's own executable image ends in its file, so data appended
// after it (a show archive) can be found.
#include <QByteArray>
#include <QString>

namespace mq {

// The largest of: the ELF header size, the ends of the program-header and
// section-header tables, p_offset + p_filesz of every segment and
// sh_offset + sh_size of every section that occupies file space. ELF32 and
// ELF64, either byte order. 0 for a file that is not ELF or is damaged.
qint64 ExecutableImageEnd(const QString& path);

}  // namespace mq
