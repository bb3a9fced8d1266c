// Members of the script language's built-in types String and Vector, exported by the machine
// when it creates its native program.
#pragma once

void kelvoExportBuiltinMembers();

void String_length_proxy(void* block);
void String_getCharacter_proxy(void* block);
void String_substring_proxy(void* block);
void String_left_proxy(void* block);
void String_right_proxy(void* block);
void String_atoi_proxy(void* block);
void String_atof_proxy(void* block);
void Vector_zero_proxy(void* block);
void Vector_length_proxy(void* block);
void Vector_normalize_proxy(void* block);
