#include "KelParameterManager.h"

KelParameterManager* KelParameterManager::singleton = nullptr;
int KelParameterManager::nbInstance = 0;

KelParameterManager::KelParameterManager (bool common)
    : isCommon (common)
{
}

void KelParameterManager::InitCommonParameter()
{
    if (nbInstance == 0)
        singleton = new KelParameterManager (true);

    ++nbInstance;
}

void KelParameterManager::InitCommonMidiParameter()
{
}

void KelParameterManager::DeleteCommonParameter()
{
    if (--nbInstance != 0)
        return;

    saveConfig();
    delete singleton;
    singleton = nullptr;
}

void KelParameterManager::loadConfig()
{
}

void KelParameterManager::saveConfig()
{
}
