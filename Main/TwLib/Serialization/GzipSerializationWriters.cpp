/*
 * Gathers the XML that the base writer produces in an owned memory stream, then on Finish
 * compresses it whole and passes it to the target in one write.
 */
#include "TwLib/Serialization/GzipSerializationWriters.h"

#include <exception>

#include "TwLib/Compression/Gzip.h"
#include "TwLib/Errors/Exception.h"

namespace Tw {

void WriteGzipCompressed(IStream& target, const CMemoryStream& buffer) {
    CMemoryStream compressed;
    // GzipDeflate throws when zlib fails; an empty answer is a failure too.
    if (!GzipDeflate(compressed, buffer.GetData(), buffer.GetSize()) || compressed.GetSize() == 0) {
        ThrowFormattedError("Gzip compression of %u bytes failed!", buffer.GetSize());
    }
    target.Write(compressed.GetData(), compressed.GetSize());
}

// Base classes are initialised before members, so buffer.get() runs while the parameter still owns
// the stream that m_Buffer then takes over.
CXmlSerializationWriterGZip::CXmlSerializationWriterGZip(IStream* target, std::unique_ptr<CMemoryStream> buffer)
    : CXmlSerializationWriter(buffer.get()),
      m_Buffer(std::move(buffer)),
      m_Target(target),
      m_UncaughtAtStart(std::uncaught_exceptions()) {}

CXmlSerializationWriterGZip::~CXmlSerializationWriterGZip() {
    if (m_Finished) return;
    FinishOnDeletion("gzip XML serialization writer", m_UncaughtAtStart, [](ISerializationWriter& writer) {
        static_cast<CXmlSerializationWriterGZip&>(writer).CXmlSerializationWriterGZip::Finish();
    }, *this);
}

void CXmlSerializationWriterGZip::Finish() {
    if (m_Finished) return;
    // Set before the write, so when compression or the target throws, the destructor does not try
    // again.
    m_Finished = true;
    WriteGzipCompressed(*m_Target, *m_Buffer);
}

}  // namespace Tw
