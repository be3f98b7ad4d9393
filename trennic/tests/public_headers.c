/* Compiled as strict C: every public header of Trennic must stand alone in C. */
#include "trennic/trennic.h"

/* A prototype ahead of the definition, so that this external function already has a declaration
   when it is compiled as strict C. */
int trennic_headers_compile_as_c(void);

/* Matches QXPartPathCallback and answers every block name with an empty path; the caller's path
   buffer must hold at least one byte. */
static void answer_no_part(const char* blockName, char* path, int32_t size)
{
    (void)blockName;
    (void)size;
    path[0] = '\0';
}

int trennic_headers_compile_as_c(void)
{
    QXGeometryRec geometry;
    QXElementRec record;
    QXTagNameRec tag;
    /* Assigning the function here makes the compiler check its signature against the callback
       type. */
    QXPartPathCallback callback = answer_no_part;
    QX_NewGeometry(&geometry);
    tag.tn_ID = QX_IDFromTagName("WA_Left");
    tag.tn_Map = QX_MapNameFromID(tag.tn_ID);
    tag.tn_Name = NULL;
    if (QX_TagNameFromID(tag.tn_ID) == NULL)
        QX_ReadTagFile("tags.h");
    if (QX_LoadNesting("sheet.nst", &geometry, callback) != 0)
        return QX_LoadSymbol("symbol.sym", &geometry) + tag.tn_Map + QX_PART_PATH_SIZE;
    {
        QXScreenRec screen;
        QXScreenTable table = {0, NULL};
        RectangleBox target = {0, 0, 100, 50};
        QX_NewScreen(&screen);
        if (QX_LoadScreen("panel.scr", &screen) == QXLoadScreenNoModule)
            return QX_SetLocale("CLASSES:", 1, 2, 3, 4, 5) + table.st_Count;
        QX_ShowScreen(NULL, &screen, &target);
        QX_FreeScreen(&screen);
    }
    record.qe_Bytes[0] = 0;
    geometry.kz_CommonCutNestData.qxc_AllowCluster = QXLoadMachines;
    /* Adding up the sizes, the format check and the stored value puts each used name into one
       expression that C must type-check. */
    return (int)(sizeof geometry + sizeof record + (size_t)CheckFormatID(QX_FORMAT_ID_1) +
                 (size_t)geometry.kz_CommonCutNestData.qxc_AllowCluster);
}
