#pragma once
// The resource managers of the description files, one per element name:
// "FXCategory", "FX", "FX2D", "FXSoundPoint", "FXGroup", "FXSpeech" and
// "FXAtmoSet".  Effects that name a category take their defaults from it;
// an unknown category name takes those of "DEFAULT".

#include "SoundLibrary/Resources/SndResFxManagerBase.h"

class CSndResFxCategoryManager : public TSndResFxManager<CSndResFxCategory> {
public:
    void LoadDescriptions(const std::string& path) override;
    // The defaults an effect naming `category` (upper-cased) gets: the
    // category, else "DEFAULT", else all 0 (also for an empty name).
    const CSndResFxBaseAttr& Defaults(const std::string& category) const;
};

// Managers whose effects take their defaults from a category.
template <class R>
class TSndResFxCategorizedManager : public TSndResFxManager<R> {
public:
    explicit TSndResFxCategorizedManager(const CSndResFxCategoryManager* categories) : m_Categories(categories) {}

protected:
    const CSndResFxBaseAttr& Defaults(const std::string& category) const;
    const CSndResFxCategoryManager* m_Categories;
};

// 3D effects.
class CSndResFxManager : public TSndResFxCategorizedManager<CSndResFx> {
public:
    using TSndResFxCategorizedManager::TSndResFxCategorizedManager;
    void LoadDescriptions(const std::string& path) override;
};

class CSndResFx2DManager : public TSndResFxCategorizedManager<CSndResFx2D> {
public:
    using TSndResFxCategorizedManager::TSndResFxCategorizedManager;
    void LoadDescriptions(const std::string& path) override;
};

class CSndResFxSoundPointManager : public TSndResFxCategorizedManager<CSndResFxSoundPoint> {
public:
    using TSndResFxCategorizedManager::TSndResFxCategorizedManager;
    void LoadDescriptions(const std::string& path) override;
};

class CSndResFxGroupManager : public TSndResFxCategorizedManager<CSndResFxGroup> {
public:
    using TSndResFxCategorizedManager::TSndResFxCategorizedManager;
    void LoadDescriptions(const std::string& path) override;
};

class CSndResFxSpeechManager : public TSndResFxManager<CSndResFxSpeech> {
public:
    void LoadDescriptions(const std::string& path) override;
};

class CSndResFxAtmoSetManager : public TSndResFxManager<CSndResFxAtmoSet> {
public:
    void LoadDescriptions(const std::string& path) override;
};
