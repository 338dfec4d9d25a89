#pragma once
// Writing a disk file so that a failed write never destroys the file that
// was there: the bytes go into a new file beside the target (target +
// ".part", never through a link of that name) and the new file is renamed
// over the target only when it is complete.

#include <string>

namespace Tw {

class CMemoryStream;

// Throws CException when the file cannot be written or moved into place;
// the target is then as it was and no ".part" file is left.
void WriteFileReplacing(const std::string& diskPath, const CMemoryStream& bytes);

}  // namespace Tw
