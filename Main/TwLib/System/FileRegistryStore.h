#pragma once
// The file-backed registry store: each hive is one text file in the
// registry's export form:
//
//   [Software\Varnel\Kelmarsh\Development]
//   "Language"="de"
//   "DevelopmentMachine"=dword:00000001
//   "Blob"=hex:01,02,ff
//
// The current user's hive is "<XDG config folder>/tw-registry/CurrentUser.reg"
// ($XDG_CONFIG_HOME, else ~/.config), the local machine's
// "<first of $XDG_CONFIG_DIRS, else /etc/xdg>/tw-registry/LocalMachine.reg".
// Each access reads the file; a write replaces it atomically.

#include "TwLib/System/Registry.h"

namespace Tw {

class CFileRegistryStore : public IRegistryStore {
public:
    // Empty paths choose the default files.
    CFileRegistryStore(const CStr& currentUserFile, const CStr& localMachineFile);

    bool QueryValue(ERegistryHive hive, const CStr& keyPath, const CStr& name, SRegistryValue& value) override;
    bool SetValue(ERegistryHive hive, const CStr& keyPath, const CStr& name, const SRegistryValue& value) override;
    bool KeyExists(ERegistryHive hive, const CStr& keyPath) override;
    bool CreateKey(ERegistryHive hive, const CStr& keyPath) override;

    const CStr& GetFile(ERegistryHive hive) const {
        return hive == RegistryHiveCurrentUser ? m_UserFile : m_MachineFile;
    }

    static CStr DefaultCurrentUserFile();
    static CStr DefaultLocalMachineFile();

private:
    CStr m_UserFile;
    CStr m_MachineFile;
};

}  // namespace Tw
