// The GUI interface's entity reports.

#include "EGameLogic/Reports/EntityReportFactory.h"
#include "EGameLogic/Services/GUIInterface.h"
#include "EGameLogic/Services/GUIInterfaceSupport.h"
#include "TwLib/System/Fpu.h"

namespace EGL {

// Resolves the identifier through Lookup and passes the entity on to the report factory, with
// single FPU precision set before either call.
std::unique_ptr<CEntityReport> CGUIInterface::CreateEntityReport(uint32_t id) {
    Tw::SetFpuSinglePrecision();
    return CreateFilledEntityReport(GUISupport::Lookup(id));
}

}  // namespace EGL
