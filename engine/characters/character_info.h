// Character information files and their variants. Only the manager's chunk handler and its
// shut-down exist yet; they do nothing until character information is built.
#pragma once

class CInStream;

class CCharacterInfoManager {
  public:
    static void packageHandler__cib(int size, const char* name, CInStream& stream);
    static void kill();
    static void reset(); // drops the character infos
};
