// The GL device's programs: compiling and linking (one stage at a time, or
// both through the program host), the fixed-function programs, the built-in
// and fixed-function uniforms, and the constant registers.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Common/Log.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Backends/GL/GLDeviceInternal.h"
#include "Platform/Gfx/FixedFunction/FixedFunctionProgram.h"
#include "Platform/Gfx/Formats.h"
#include "Platform/Gfx/Image/PixelConvert.h"
#include "Platform/Gfx/Math/Matrix.h"

namespace Platform::Gfx::GL {
namespace {

// The driver's messages with each "0:LINE(COLUMN): text" line named by
// where LINE came from.
std::string PgMapLog(const std::string& raw, const std::vector<std::string>* origins, std::string_view label,
                     const char* stage) {
    // Walks the log line by line, dropping empty lines and accepting a last line without a
    // newline. For "0:12(5): error" the number 12 selects origins[11]. If there is no origin for
    // it, the label and generated line number are used, and a line in another form is kept whole
    // behind the label.
    std::string out;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        if (end == std::string::npos) end = raw.size();
        const std::string line = raw.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        unsigned file = 0, number = 0, column = 0;
        int consumed = 0;
        std::string where;
        std::string text = line;
        // %n does not count towards sscanf's result and is reached only if the text after the
        // column matched too. So both tests are needed: three numbers read, and consumed set to
        // where the message starts.
        if (std::sscanf(line.c_str(), "%u:%u(%u): %n", &file, &number, &column, &consumed) == 3 && consumed > 0) {
            text = line.substr(static_cast<size_t>(consumed));
            if (origins != nullptr && number >= 1 && number <= origins->size() && !(*origins)[number - 1].empty()) {
                where = (*origins)[number - 1];
            } else {
                where = std::string(label) + " (generated line " + std::to_string(number) + ")";
            }
        } else {
            where = std::string(label);
        }
        out += where + ": " + stage + ": " + text + "\n";
    }
    return out;
}

// Compiles one stage and returns its name, or 0 after deleting the failed shader. The messages are
// appended to log, so a caller can collect both stages in one string. The caller owns the returned
// shader.
GLuint PgCompile(GLenum stage, std::string_view source, const std::vector<std::string>* origins,
                 std::string_view label, std::string* log) {
    const GLuint shader = glCreateShader(stage);
    const GLchar* text = source.data();
    // The length is passed explicitly because a string_view need not end in a null character.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    // The driver may report a log length of 0, so at least one byte is kept. The string is then
    // cut at the first null character, which drops the terminator GL counts in the length.
    std::string raw(static_cast<size_t>(std::max(size, 1)), '\0');
    glGetShaderInfoLog(shader, size, nullptr, raw.data());
    raw.resize(std::strlen(raw.c_str()));
    if (log != nullptr) {
        *log += PgMapLog(raw, origins, label, stage == GL_VERTEX_SHADER ? "vertex program" : "fragment program");
    }
    glDeleteShader(shader);
    return 0;
}

void PgUploadMatrix(GLint location, const Matrix& m) {
    // A location of -1 means the linked program does not use the uniform. The matrix goes over in
    // its stored row order without transposing, as UploadUniform does for 4 x 4 uniforms.
    if (location >= 0) glUniformMatrix4fv(location, 1, GL_FALSE, &m.m[0][0]);
}

}  // namespace

// ------------------------------------------------------------------ linking
bool Device::Link(LinkedProgram* program, uint32_t vertex, uint32_t fragment,
                  const std::vector<std::string>*, const std::vector<std::string>*, std::string* log) {
    // Links two compiled stages and, on success, stores the name and looks up the built-in
    // uniforms. On failure it deletes the GL program, leaves program->name as it was and appends
    // the driver's log. The unnamed origin parameters are not used.
    const GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    // A fragment output binding takes effect only at the next link, so it must precede
    // glLinkProgram.
    glBindFragDataLocation(name, 0, "tw_FragColor");
    glLinkProgram(name);
    // The shaders are detached but not deleted: they stay with their owners, which may link them
    // into further programs.
    glDetachShader(name, vertex);
    glDetachShader(name, fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint size = 0;
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, &size);
        std::string raw(static_cast<size_t>(std::max(size, 1)), '\0');
        glGetProgramInfoLog(name, size, nullptr, raw.data());
        raw.resize(std::strlen(raw.c_str()));
        if (log != nullptr) *log += program->label + ": link: " + raw + (raw.empty() || raw.back() != '\n' ? "\n" : "");
        glDeleteProgram(name);
        return false;
    }
    program->name = name;
    // Uniform locations exist only after a successful link, and FindBuiltins reads program->name,
    // so the name is stored first.
    FindBuiltins(program);
    return true;
}

// Looks up what ApplyBuiltins will set and ties the register blocks to their binding points. A
// uniform the program does not use gets -1, which ApplyBuiltins tests for. The block bindings are
// stored in the program object, so setting them once is enough.
void Device::FindBuiltins(LinkedProgram* program) {
    const GLuint name = program->name;
    program->clipPlane = glGetUniformLocation(name, "tw_ClipPlane");
    program->clipMask = glGetUniformLocation(name, "tw_ClipMask");
    program->alphaFunc = glGetUniformLocation(name, "tw_AlphaFunc");
    program->alphaRef = glGetUniformLocation(name, "tw_AlphaRef");
    const GLuint vsBlock = glGetUniformBlockIndex(name, "TwVsRegisters");
    if (vsBlock != GL_INVALID_INDEX) glUniformBlockBinding(name, vsBlock, kGdVertexRegisterBinding);
    const GLuint psBlock = glGetUniformBlockIndex(name, "TwPsRegisters");
    if (psBlock != GL_INVALID_INDEX) glUniformBlockBinding(name, psBlock, kGdPixelRegisterBinding);
}

// Skips the bind if the program is already in use. This holds only as long as program changes go
// through here; a direct glUseProgram elsewhere would leave m_UsedProgram wrong.
void Device::UseProgram(uint32_t name) {
    if (m_UsedProgram == name) return;
    glUseProgram(name);
    m_UsedProgram = name;
    ++m_Stats.programBinds;
}

void Device::ProgramGone(LinkedProgram* program) {
    MakeCurrent();
    // Clears the device's pointer so that ApplyProgram chooses afresh and never compares against a
    // program that is gone.
    if (m_Program == program) m_Program = nullptr;
    // GL keeps a deleted program alive while it is in use, so it is unbound first. The name is
    // then set to 0, which CreateProgram reads as a cached program that can no longer be shared.
    if (m_UsedProgram == program->name) UseProgram(0);
    if (program->name != 0) glDeleteProgram(program->name);
    program->name = 0;
    m_Dirty |= kGdDirtyProgram;
}

// Which units the program reads through sampler2DShadow (after its sampler
// uniforms got their units).
static uint32_t PgShadowUnits(GLuint program) {
    // Returns one bit for each unit: shadow samplers on units 1 and 3 give 0b1010. Unit numbers
    // are read from the sampler uniforms' current values, so calling it before those are set would
    // report their initial units. ApplyProgram compares these masks when the program changes.
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    uint32_t units = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        if (type != GL_SAMPLER_2D_SHADOW) continue;
        const GLint location = glGetUniformLocation(program, name);
        GLint unit = 0;
        if (location >= 0) glGetUniformiv(program, location, &unit);
        // Draws use units 0 to 15, so units outside that range get no bit.
        if (unit >= 0 && unit < 16) units |= 1u << unit;
    }
    return units;
}

// ------------------------------------------------------------------ the program host
// What makes a host program: its two sources, its samplers' units and its
// uniforms.  Passes that agree on all of it share one linked program.
static std::string PgProgramKey(const ProgramDesc& desc) {
    // Separators keep neighbouring parts from running together; without them, sources "ab" and "c"
    // would give the same key as "a" and "bc". The label and line origins are left out, so passes
    // that differ only in those still share a program.
    std::string key;
    key.reserve(desc.vertexSource.size() + desc.fragmentSource.size() + 64 * (desc.samplers.size() + desc.uniforms.size()));
    key.append(desc.vertexSource);
    key.push_back('\0');
    key.append(desc.fragmentSource);
    key.push_back('\0');
    for (const SamplerBinding& sampler : desc.samplers) {
        key += sampler.name + '\x01' + std::to_string(sampler.unit) + '\0';
    }
    // Marks the end of the sampler list, so that a sampler entry cannot be taken for a uniform
    // entry.
    key.push_back('\x02');
    for (const UniformDesc& uniform : desc.uniforms) {
        key += uniform.name + '\x01' + std::to_string(static_cast<int>(uniform.kind)) + ',' +
               std::to_string(uniform.rows) + ',' + std::to_string(uniform.columns) + ',' +
               std::to_string(uniform.elements) + '\0';
    }
    return key;
}

// Makes a vertex and pixel shader pair backed by one linked program. If an equal program still
// lives, the pair shares it and nothing is compiled; otherwise both stages are compiled, linked
// and entered in m_HostPrograms. On failure both out pointers stay null and log, if given,
// receives the messages.
Result Device::CreateProgram(const ProgramDesc& desc, IVertexShader** vertex, IPixelShader** pixel,
                             std::string* log) {
    if (vertex == nullptr || pixel == nullptr) return ERR_INVALIDCALL;
    *vertex = nullptr;
    *pixel = nullptr;
    MakeCurrent();
    std::string messages;
    const std::string key = PgProgramKey(desc);
    std::shared_ptr<LinkedProgram> program;
    if (const auto found = m_HostPrograms.find(key); found != m_HostPrograms.end()) {
        // The map holds weak pointers, so a program lives only as long as something else owns it.
        // An expired entry, or one whose GL program was deleted (name 0), counts as absent and is
        // overwritten below.
        program = found->second.lock();
        if (program != nullptr && program->name == 0) program.reset();
    }
    const bool linkedBefore = program != nullptr;
    GLuint vs = 0, fs = 0;
    if (linkedBefore) {
        // From now on several vertex shaders may keep different values for the same uniforms. The
        // flag makes SetProgramUniform and ApplyProgram check whose values the GL program holds.
        program->shared = true;
        UseProgram(program->name);
    } else {
        // Both stages are compiled even if the first fails, so the caller gets the messages of
        // both at once.
        vs = PgCompile(GL_VERTEX_SHADER, desc.vertexSource, desc.vertexOrigins, desc.label, &messages);
        fs = PgCompile(GL_FRAGMENT_SHADER, desc.fragmentSource, desc.fragmentOrigins, desc.label, &messages);
        program = std::make_shared<LinkedProgram>();
        program->label = std::string(desc.label);
        if (vs == 0 || fs == 0 || !Link(program.get(), vs, fs, desc.vertexOrigins, desc.fragmentOrigins, &messages)) {
            // One stage may have compiled although the other, or the link, failed; no shader
            // object has taken it over yet, so it is deleted here.
            if (vs != 0) glDeleteShader(vs);
            if (fs != 0) glDeleteShader(fs);
            if (log != nullptr) *log = messages;
            CheckErrors("CreateProgram");
            return E_FAIL;
        }
        // glUniform1i writes to the program in use, so the program is bound before the sampler
        // units are set. PgShadowUnits needs those units and therefore comes after the loop.
        UseProgram(program->name);
        for (const SamplerBinding& sampler : desc.samplers) {
            const GLint location = glGetUniformLocation(program->name, sampler.name.c_str());
            if (location >= 0) glUniform1i(location, static_cast<GLint>(sampler.unit));
        }
        program->shadowUnits = PgShadowUnits(program->name);
        // Uniforms keep the order of desc.uniforms, even those without a name or a location,
        // because SetProgramUniform addresses them by that index.
        program->uniforms.resize(desc.uniforms.size());
        for (size_t i = 0; i < desc.uniforms.size(); ++i) {
            program->uniforms[i].desc = desc.uniforms[i];
            if (!desc.uniforms[i].name.empty()) {
                program->uniforms[i].location = glGetUniformLocation(program->name, desc.uniforms[i].name.c_str());
            }
        }
        program->writesPointSize = desc.vertexSource.find("gl_PointSize") != std::string_view::npos;
        // Has to run before a caller sets any uniform: each vertex shader made for this program,
        // now or later, starts from these values.
        ReadUniformDefaults(*program);
        ++m_Stats.hostProgramsLinked;
        // Programs whose passes are all gone leave their entries behind.
        if (m_HostPrograms.size() % 64 == 63) std::erase_if(m_HostPrograms, [](const auto& entry) { return entry.second.expired(); });
        m_HostPrograms[key] = program;
    }
    auto* v = new GLVertexShader(this, true, std::string(desc.label), vs);
    auto* p = new GLPixelShader(this, false, std::string(desc.label), fs);
    v->program = program;
    p->program = program;
    // A shared program left no shader objects for this pair (both names are 0). The texts are kept
    // so that ProgramFor can compile them if one of the shaders is ever paired with a different
    // partner.
    if (linkedBefore) {
        v->deferredSource = std::string(desc.vertexSource);
        p->deferredSource = std::string(desc.fragmentSource);
    }
    v->writesPointSize = program->writesPointSize;
    // The vertex shader carries its own copy of the uniform values, and its fresh serial
    // identifies that copy. With a new program GL already holds these defaults, so the serial is
    // recorded as the owner; with a shared one the mismatch makes the first use upload them.
    v->uniformValues = program->uniformDefaults;
    v->uniformSerial = ++m_UniformSerial;
    if (!linkedBefore) program->uniformsOf = v->uniformSerial;
    *vertex = v;
    *pixel = p;
    CheckErrors("CreateProgram");
    return S_OK;
}

// The values the link gave the program's uniforms, every element of an
// array (a uniform of another shape than one to four components or a
// 4 x 4 matrix keeps zeros: the effects set every uniform a pass reads
// before its first draw).
void Device::ReadUniformDefaults(LinkedProgram& program) {
    // Fills one word list per uniform, float values being kept as their raw bits. Uniforms that
    // are unused or have no kind keep an empty list, which ClaimUniforms skips.
    program.uniformDefaults.assign(program.uniforms.size(), {});
    for (size_t i = 0; i < program.uniforms.size(); ++i) {
        const LinkedProgram::Uniform& uniform = program.uniforms[i];
        if (uniform.location < 0 || uniform.desc.kind == UniformKind::None) continue;
        const uint32_t components = uniform.desc.rows * uniform.desc.columns;
        if (components == 0) continue;
        const uint32_t elements = std::max(uniform.desc.elements, 1u);
        std::vector<uint32_t>& values = program.uniformDefaults[i];
        // An array of 5 three-component elements takes 15 words, and element 2 starts at word 6.
        // An element count of 0 in the description is treated as 1.
        values.assign(static_cast<size_t>(elements) * components, 0);
        if (components > 4 && components != 16) continue;
        for (uint32_t e = 0; e < elements; ++e) {
            // glGetUniform returns one array element at a time, so each later element is looked up
            // by name, such as "bones[2]". Elements without a location keep their zeros.
            const GLint at = e == 0 ? uniform.location
                                    : glGetUniformLocation(program.name,
                                                           (uniform.desc.name + "[" + std::to_string(e) + "]").c_str());
            if (at < 0) continue;
            uint32_t* element = values.data() + static_cast<size_t>(e) * components;
            if (uniform.desc.kind == UniformKind::Float) {
                glGetUniformfv(program.name, at, reinterpret_cast<GLfloat*>(element));
            } else {
                glGetUniformiv(program.name, at, reinterpret_cast<GLint*>(element));
            }
        }
    }
}

// Writes all the values kept by this vertex shader into its program and records it as the owner.
// It is used when passes share a program and the one now drawing or being set is not the one whose
// values GL holds. The vertex shader must have a program.
void Device::ClaimUniforms(GLVertexShader& vertex) {
    LinkedProgram& program = *vertex.program;
    UseProgram(program.name);
    for (size_t i = 0; i < program.uniforms.size() && i < vertex.uniformValues.size(); ++i) {
        const LinkedProgram::Uniform& uniform = program.uniforms[i];
        const std::vector<uint32_t>& values = vertex.uniformValues[i];
        const uint32_t components = uniform.desc.rows * uniform.desc.columns;
        if (uniform.location < 0 || uniform.desc.kind == UniformKind::None || components == 0 || values.empty()) continue;
        // The element count is recovered from the stored words: 32 words of a 4 x 4 matrix are 2
        // elements.
        UploadUniform(uniform, uniform.location, values.data(), static_cast<uint32_t>(values.size() / components));
        ++m_Stats.uniformUploads;
    }
    program.uniformsOf = vertex.uniformSerial;
}

void Device::UploadUniform(const LinkedProgram::Uniform& uniform, int32_t location, const uint32_t* words,
                           uint32_t count) {
    // Sends count elements to the program in use, so callers bind the right program first. The
    // words are floats or integers according to the uniform's kind. Shapes other than a 4 x 4
    // float matrix are sent as vectors of rows * columns components.
    const uint32_t components = uniform.desc.rows * uniform.desc.columns;
    const GLsizei n = static_cast<GLsizei>(count);
    if (uniform.desc.kind == UniformKind::Float) {
        const auto* f = reinterpret_cast<const GLfloat*>(words);
        if (uniform.desc.rows == 4 && uniform.desc.columns == 4) {
            // Stored row by row and handed over as stored: the program's
            // M * v is the row-vector product v . M.
            glUniformMatrix4fv(location, n, GL_FALSE, f);
        } else {
            switch (components) {
                case 1: glUniform1fv(location, n, f); break;
                case 2: glUniform2fv(location, n, f); break;
                case 3: glUniform3fv(location, n, f); break;
                default: glUniform4fv(location, n, f); break;
            }
        }
    } else {
        const auto* v = reinterpret_cast<const GLint*>(words);
        switch (components) {
            case 1: glUniform1iv(location, n, v); break;
            case 2: glUniform2iv(location, n, v); break;
            case 3: glUniform3iv(location, n, v); break;
            default: glUniform4iv(location, n, v); break;
        }
    }
}

Result Device::SetProgramUniform(IVertexShader* vertex, uint32_t index, const uint32_t* words, uint32_t wordCount) {
    auto* shader = dynamic_cast<GLVertexShader*>(vertex);
    if (!IsOwn(shader) || !shader->program || index >= shader->program->uniforms.size() || words == nullptr) {
        return ERR_INVALIDCALL;
    }
    LinkedProgram& program = *shader->program;
    const LinkedProgram::Uniform& uniform = program.uniforms[index];
    // A uniform the linker dropped is accepted and ignored, so callers need not know which
    // uniforms a program really uses.
    if (uniform.location < 0 || uniform.desc.kind == UniformKind::None) return S_OK;
    const uint32_t components = uniform.desc.rows * uniform.desc.columns;
    if (components == 0 || wordCount < components) return ERR_INVALIDCALL;
    // Only whole elements count: 10 words for a four-component uniform set 2 elements and the last
    // 2 words are ignored. Fewer words than one element are refused above.
    const uint32_t count = wordCount / components;
    MakeCurrent();
    UseProgram(program.name);
    // If another pass's values are loaded, this shader's full set goes in first. Otherwise the
    // upload below would change one value of that other pass while uniformsOf still named it as
    // the owner, and its next draw would use the wrong value.
    if (program.shared && program.uniformsOf != shader->uniformSerial) ClaimUniforms(*shader);
    if (index < shader->uniformValues.size()) {
        std::vector<uint32_t>& kept = shader->uniformValues[index];
        // The copy is kept even while the program is not shared, so that it is complete if a later
        // CreateProgram call starts sharing it. It is limited to the stored size, so surplus
        // elements do not overrun it.
        std::copy_n(words, std::min<size_t>(kept.size(), static_cast<size_t>(count) * components), kept.begin());
    }
    UploadUniform(uniform, uniform.location, words, count);
    ++m_Stats.uniformUploads;
    CheckErrors("SetProgramUniform");
    return S_OK;
}

// ------------------------------------------------------------------ shaders one at a time
Result Device::CreateVertexShader(const ShaderSource& source, IVertexShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = nullptr;
    // Only the stage is compiled here. Linking waits for ProgramFor, at the first draw that uses
    // this shader with a particular pixel shader.
    MakeCurrent();
    std::string log;
    const GLuint name = PgCompile(GL_VERTEX_SHADER, source.source, nullptr, source.label, &log);
    CheckErrors("CreateVertexShader");
    if (name == 0) {
        Platform::Log(LOG_ERROR, "%s", log.c_str());
        return E_FAIL;
    }
    auto* created = new GLVertexShader(this, true, std::string(source.label), name);
    // GL takes the point size from the shader only while GL_PROGRAM_POINT_SIZE is enabled, so
    // ApplyProgram needs to know whether the text mentions gl_PointSize.
    created->writesPointSize = source.source.find("gl_PointSize") != std::string_view::npos;
    *shader = created;
    return S_OK;
}

Result Device::CreatePixelShader(const ShaderSource& source, IPixelShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = nullptr;
    MakeCurrent();
    std::string log;
    const GLuint name = PgCompile(GL_FRAGMENT_SHADER, source.source, nullptr, source.label, &log);
    CheckErrors("CreatePixelShader");
    if (name == 0) {
        Platform::Log(LOG_ERROR, "%s", log.c_str());
        return E_FAIL;
    }
    *shader = new GLPixelShader(this, false, std::string(source.label), name);
    return S_OK;
}

Result Device::SetVertexShader(IVertexShader* shader) {
    // A shader of another class casts to null; together with the test on the original pointer this
    // refuses it, while a real null unbinds.
    auto* ours = dynamic_cast<GLVertexShader*>(shader);
    if (shader != nullptr && !IsOwn(ours)) return ERR_INVALIDCALL;
    if (m_VertexShader == ours) return S_OK;
    m_VertexShader = ours;
    // Only the dirty bit is set. The program is looked up or linked at the next draw, so setting
    // the vertex and then the pixel shader does not link the mixed pair in between.
    m_Dirty |= kGdDirtyProgram;
    return S_OK;
}

Result Device::GetVertexShader(IVertexShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = m_VertexShader;
    if (*shader != nullptr) (*shader)->AddRef();
    return S_OK;
}

Result Device::SetPixelShader(IPixelShader* shader) {
    auto* ours = dynamic_cast<GLPixelShader*>(shader);
    if (shader != nullptr && !IsOwn(ours)) return ERR_INVALIDCALL;
    if (m_PixelShader == ours) return S_OK;
    m_PixelShader = ours;
    m_Dirty |= kGdDirtyProgram;
    return S_OK;
}

Result Device::GetPixelShader(IPixelShader** shader) {
    if (shader == nullptr) return ERR_INVALIDCALL;
    *shader = m_PixelShader;
    if (*shader != nullptr) (*shader)->AddRef();
    return S_OK;
}

LinkedProgram* Device::ProgramFor(GLVertexShader* vertex, GLPixelShader* pixel, const char* op) {
    // One stage alone cannot be drawn: ApplyProgram uses the fixed-function program only when both
    // shaders are null.
    if (vertex == nullptr || pixel == nullptr) {
        Platform::Log(LOG_ERROR, "%s: a vertex program needs a pixel program and the other way round", op);
        return nullptr;
    }
    // Shaders made together already have their linked program. The first test matters because two
    // shaders made one at a time both hold null, which would otherwise compare as equal.
    if (vertex->program && vertex->program == pixel->program) return vertex->program.get();
    // The key is the two addresses, so an entry is valid only while both shaders live.
    const auto key = std::make_pair(static_cast<const void*>(vertex), static_cast<const void*>(pixel));
    const auto it = m_LinkedPairs.find(key);
    if (it != m_LinkedPairs.end()) return it->second.get();
    auto program = std::make_shared<LinkedProgram>();
    program->label = vertex->Label() + "+" + pixel->Label();
    std::string log;
    // A stage of a program linked before compiles now (its text compiled before).
    const auto compileDeferred = [&log](auto& shader, GLenum stage) {
        // Applies only to shaders CreateProgram made on top of a shared program. The text is
        // dropped after the one attempt, whatever its result.
        if (shader.Name() != 0 || shader.deferredSource.empty()) return;
        shader.SetName(PgCompile(stage, shader.deferredSource, nullptr, shader.Label(), &log));
        shader.deferredSource.clear();
    };
    compileDeferred(*vertex, GL_VERTEX_SHADER);
    compileDeferred(*pixel, GL_FRAGMENT_SHADER);
    if (!Link(program.get(), vertex->Name(), pixel->Name(), nullptr, nullptr, &log)) {
        Platform::Log(LOG_ERROR, "%s: %s", op, log.c_str());
        return nullptr;
    }
    program->shadowUnits = PgShadowUnits(program->name);
    program->writesPointSize = vertex->writesPointSize;
    LinkedProgram* raw = program.get();
    // Only a successful link is stored, so a pair that fails is tried and logged again at each
    // draw.
    m_LinkedPairs.emplace(key, std::move(program));
    return raw;
}

// ------------------------------------------------------------------ fixed function
LinkedProgram* Device::FixedFunctionProgram(uint32_t primitiveType) {
    // Gathers the state that shapes the generated shaders into a key and returns the program
    // cached for it, generating and linking one on the first use. Values such as matrices and
    // colours are not baked in; ApplyFixedFunctionUniforms sets them.
    FixedFunction::FixedFunctionInputs inputs{};
    inputs.renderStates = &m_RenderStates;
    inputs.stages = m_StageStates.data();
    inputs.elements = CurrentElements().get();
    for (uint32_t s = 0; s < FixedFunction::kStages; ++s) {
        // A texture object counts as bound only once it has a GL name; one without a name is keyed
        // like an empty stage.
        inputs.textured[s] = m_Textures[s] != nullptr && m_Textures[s]->Name() != 0;
        inputs.depthTexture[s] = m_Textures[s] != nullptr && m_Textures[s]->IsDepth();
    }
    inputs.points = primitiveType == PT_POINTLIST;
    const FixedFunction::FixedFunctionKey key = FixedFunction::MakeFixedFunctionKey(inputs);
    const auto it = m_FixedPrograms.find(key);
    if (it != m_FixedPrograms.end()) return it->second.get();
    const FixedFunction::FixedFunctionSource source = FixedFunction::GenerateProgram(key);
    std::string log;
    // Many keys share a stage's text: each text is compiled once.
    const auto compiled = [&](GLenum stage, const std::string& text) -> GLuint {
        auto it = m_FixedShaders.find(text);
        if (it != m_FixedShaders.end()) return it->second;
        const GLuint shader = PgCompile(stage, text, nullptr, "fixed function", &log);
        // The compiled shader stays in the map for later programs, which works because Link only
        // detaches it. A failed compile is not stored.
        if (shader != 0) m_FixedShaders.emplace(text, shader);
        return shader;
    };
    const GLuint vs = compiled(GL_VERTEX_SHADER, source.vertex);
    const GLuint fs = compiled(GL_FRAGMENT_SHADER, source.fragment);
    auto program = std::make_shared<LinkedProgram>();
    program->label = "fixed function";
    program->fixedFunction = true;
    // The order of the tests matters: Link runs only if both stages compiled, so it is never given
    // the name 0.
    const bool linked = vs != 0 && fs != 0 && Link(program.get(), vs, fs, nullptr, nullptr, &log);
    if (!linked) {
        // A fault of the generator, never of the caller.
        Platform::Log(LOG_ERROR, "fixed-function program: %s", log.c_str());
        if (Platform::HasViolationHandler()) Platform::ReportViolation("gl.fixed-function", log);
        return nullptr;
    }
    const GLuint name = program->name;
    UseProgram(name);
    // Stage n samples texture unit n, fixed once per program. If a program has no such sampler,
    // the location is -1 and GL ignores the call.
    glUniform1i(glGetUniformLocation(name, "tw_Texture0"), 0);
    glUniform1i(glGetUniformLocation(name, "tw_Texture1"), 1);
    program->world = glGetUniformLocation(name, "tw_World");
    program->worldView = glGetUniformLocation(name, "tw_WorldView");
    program->projection = glGetUniformLocation(name, "tw_Projection");
    program->texMatrix = glGetUniformLocation(name, "tw_TexMatrix");
    program->viewport = glGetUniformLocation(name, "tw_Viewport");
    program->depthRange = glGetUniformLocation(name, "tw_DepthRange");
    program->tfactor = glGetUniformLocation(name, "tw_TFactor");
    program->fogColor = glGetUniformLocation(name, "tw_FogColor");
    program->fog = glGetUniformLocation(name, "tw_Fog");
    program->point = glGetUniformLocation(name, "tw_Point");
    program->pointScale = glGetUniformLocation(name, "tw_PointScale");
    // Here the flag comes from the key rather than from searching the text, since only point lists
    // generate a size.
    program->writesPointSize = key.points != 0;
    ++m_Stats.fixedFunctionPrograms;
    LinkedProgram* raw = program.get();
    m_FixedPrograms.emplace(key, std::move(program));
    return raw;
}

// ------------------------------------------------------------------ programs at a draw
bool Device::ApplyProgram(const char* op, uint32_t primitiveType) {
    // Chooses and binds the program for a draw, then uploads whatever uniforms are out of date. It
    // returns false if no program can be made; the dirty bit then stays set, so the next draw
    // tries again.
    const bool points = primitiveType == PT_POINTLIST;
    if (points != m_LastDrawPoints) {
        m_LastDrawPoints = points;
        // Only the fixed-function key depends on whether points are drawn, so a change of
        // primitive type does not disturb a pair of shaders set by the caller.
        if (m_VertexShader == nullptr && m_PixelShader == nullptr) m_Dirty |= kGdDirtyProgram;
    }
    if ((m_Dirty & kGdDirtyProgram) != 0 || m_Program == nullptr) {
        LinkedProgram* program = m_VertexShader != nullptr || m_PixelShader != nullptr
                                     ? ProgramFor(m_VertexShader, m_PixelShader, op)
                                     : FixedFunctionProgram(primitiveType);
        if (program == nullptr) return false;
        // A different set of shadow samplers means units may need other settings for the same
        // textures, so all units are marked for ApplyTextures, which PrepareDraw runs next.
        if (m_Program == nullptr || program->shadowUnits != m_Program->shadowUnits) m_DirtyUnits = ~0u;
        if (program != m_Program) m_Dirty |= kGdDirtyPointSize;
        m_Program = program;
        m_Dirty &= ~kGdDirtyProgram;
        ++m_Stats.stateGroupApplications;
    }
    LinkedProgram& program = *m_Program;
    UseProgram(program.name);
    // A program shared by several passes holds the uniforms of the pass drawing.
    if (program.shared && m_VertexShader != nullptr && m_VertexShader->program.get() == &program &&
        program.uniformsOf != m_VertexShader->uniformSerial) {
        ClaimUniforms(*m_VertexShader);
    }
    if ((m_Dirty & kGdDirtyPointSize) != 0) {
        if (program.writesPointSize) {
            glEnable(GL_PROGRAM_POINT_SIZE);
        } else {
            glDisable(GL_PROGRAM_POINT_SIZE);
            // RS_POINTSIZE holds the bits of a float: 0x40800000 is 4.0. The value FMT_INST is not
            // read as a float but gives 1.0, and smaller sizes are raised to 1.0.
            const uint32_t size = m_RenderStates[RS_POINTSIZE];
            glPointSize(size == FMT_INST ? 1.0f : std::max(BitsFloat(size), 1.0f));
        }
        m_Dirty &= ~kGdDirtyPointSize;
    }
    // Uniform values live in each program object, so each program remembers the stamp of the state
    // it last received. Switching back to a program that is still current uploads nothing.
    if (program.builtinStamp != m_BuiltinStamp) ApplyBuiltins(program);
    if (program.fixedFunction && program.fixedStamp != m_FixedStamp) ApplyFixedFunctionUniforms(program);
    return true;
}

void Device::ApplyBuiltins(LinkedProgram& program) {
    const RenderStateArray& rs = m_RenderStates;
    if (program.alphaFunc >= 0) {
        // A function value of 0 tells the shader that the alpha test is off, so no separate enable
        // uniform is needed.
        glUniform1i(program.alphaFunc, rs[RS_ALPHATESTENABLE] != 0 ? static_cast<GLint>(rs[RS_ALPHAFUNC]) : 0);
        ++m_Stats.uniformUploads;
    }
    if (program.alphaRef >= 0) {
        // Only the low byte counts, scaled to 0 to 1: 0x180 becomes 0x80, or 128 / 255, about
        // 0.502.
        glUniform1f(program.alphaRef, static_cast<float>(rs[RS_ALPHAREF] & 0xFF) / 255.0f);
        ++m_Stats.uniformUploads;
    }
    if (program.clipPlane >= 0) {
        // All planes go up in one call from the address of the first, which needs them stored one
        // after another. The mask below selects the active ones: 5 (binary 101) means planes 0 and
        // 2.
        glUniform4fv(program.clipPlane, static_cast<GLsizei>(m_ClipPlanes.size()), m_ClipPlanes[0].data());
        ++m_Stats.uniformUploads;
    }
    if (program.clipMask >= 0) {
        glUniform1i(program.clipMask, static_cast<GLint>(rs[RS_CLIPPLANEENABLE] & 0x3F));
        ++m_Stats.uniformUploads;
    }
    program.builtinStamp = m_BuiltinStamp;
}

void Device::ApplyFixedFunctionUniforms(LinkedProgram& program) {
    const RenderStateArray& rs = m_RenderStates;
    const Matrix& world = m_Transforms[static_cast<size_t>(Recording::TransformSlot(TS_WORLD))];
    const Matrix& view = m_Transforms[static_cast<size_t>(Recording::TransformSlot(TS_VIEW))];
    const Matrix& projection = m_Transforms[static_cast<size_t>(Recording::TransformSlot(TS_PROJECTION))];
    Matrix worldView;
    // Vectors are rows multiplied from the left, so world comes first in the product. The program
    // must be in use here, as the glUniform calls below write to the current one.
    MatrixMultiply(&worldView, &world, &view);
    PgUploadMatrix(program.world, world);
    PgUploadMatrix(program.worldView, worldView);
    PgUploadMatrix(program.projection, projection);
    if (program.texMatrix >= 0) {
        // The two matrices are copied into a local array so that a single call can upload them as
        // consecutive elements.
        Matrix texture[2] = {m_Transforms[static_cast<size_t>(Recording::TransformSlot(TS_TEXTURE0))],
                             m_Transforms[static_cast<size_t>(Recording::TransformSlot(TS_TEXTURE0 + 1))]};
        glUniformMatrix4fv(program.texMatrix, 2, GL_FALSE, &texture[0].m[0][0]);
    }
    if (program.viewport >= 0) {
        glUniform4f(program.viewport, static_cast<float>(m_Viewport.X), static_cast<float>(m_Viewport.Y),
                    static_cast<float>(m_Viewport.Width), static_cast<float>(m_Viewport.Height));
    }
    if (program.depthRange >= 0) glUniform2f(program.depthRange, m_Viewport.MinZ, m_Viewport.MaxZ);
    const auto colour = [](GLint location, uint32_t argb) {
        if (location < 0) return;
        const Rgba8 c = ArgbToRgba(argb);
        // Each channel is scaled to 0 to 1: 0xFF804020 gives about 0.502, 0.251, 0.125 and an
        // alpha of 1.
        glUniform4f(location, c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    };
    colour(program.tfactor, rs[RS_TEXTUREFACTOR]);
    colour(program.fogColor, rs[RS_FOGCOLOR]);
    if (program.fog >= 0) {
        // These render states are 32-bit words that carry float bits, so they are reinterpreted
        // and not converted as integers.
        glUniform4f(program.fog, BitsFloat(rs[RS_FOGSTART]), BitsFloat(rs[RS_FOGEND]), BitsFloat(rs[RS_FOGDENSITY]), 0);
    }
    if (program.point >= 0) {
        const float size = rs[RS_POINTSIZE] == FMT_INST ? 1.0f : BitsFloat(rs[RS_POINTSIZE]);
        // The caller's maximum is capped at the device's own limit. The viewport height goes along
        // in the fourth component.
        const float maximum = std::min(BitsFloat(rs[RS_POINTSIZE_MAX]), m_Caps.MaxPointSize);
        glUniform4f(program.point, size, BitsFloat(rs[RS_POINTSIZE_MIN]), maximum,
                    static_cast<float>(m_Viewport.Height));
    }
    if (program.pointScale >= 0) {
        glUniform4f(program.pointScale, BitsFloat(rs[RS_POINTSCALE_A]), BitsFloat(rs[RS_POINTSCALE_B]),
                    BitsFloat(rs[RS_POINTSCALE_C]), 0);
    }
    // A flat count for the whole set, whether or not each uniform was present, so the statistic is
    // an estimate here.
    m_Stats.uniformUploads += 12;
    program.fixedStamp = m_FixedStamp;
}

// ------------------------------------------------------------------ constant registers
Result Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) {
    const uint32_t limit = std::min(m_Caps.MaxVertexShaderConst, Recording::kVertexConstantsF);
    // The sum is in 64 bits, so a start near the top of the 32-bit range cannot wrap round and
    // pass the check.
    if (data == nullptr || uint64_t{start} + vec4Count > limit) return ERR_INVALIDCALL;
    // The zero count is tested first because start may then equal the limit, and indexing the
    // array there would be out of range. The comparison is by bits, so 0.0 and -0.0 count as
    // different and an identical NaN as unchanged.
    if (vec4Count == 0 || std::memcmp(m_VsConstants[start].data(), data, size_t{vec4Count} * 16) == 0) return S_OK;
    std::memcpy(m_VsConstants[start].data(), data, size_t{vec4Count} * 16);
    // The dirty range includes low and excludes high, and it grows to cover the gaps. Setting
    // registers 4 and 5 and then 20 gives [4, 21), so 17 registers are uploaded together.
    m_VsDirtyLow = std::min(m_VsDirtyLow, start);
    m_VsDirtyHigh = std::max(m_VsDirtyHigh, start + vec4Count);
    return S_OK;
}

Result Device::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) {
    // Reads are checked against the size of the store, while vertex writes also respect the
    // device's reported limit. The values come from the CPU copy, so a pending upload makes no
    // difference.
    if (data == nullptr || uint64_t{start} + vec4Count > Recording::kVertexConstantsF) return ERR_INVALIDCALL;
    if (vec4Count != 0) std::memcpy(data, m_VsConstants[start].data(), size_t{vec4Count} * 16);
    return S_OK;
}

Result Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t vec4Count) {
    if (data == nullptr || uint64_t{start} + vec4Count > Recording::kPixelConstantsF) return ERR_INVALIDCALL;
    // The same change test and range tracking as for vertex registers, but with its own low and
    // high marks, so that changing one stage does not upload the other.
    if (vec4Count == 0 || std::memcmp(m_PsConstants[start].data(), data, size_t{vec4Count} * 16) == 0) return S_OK;
    std::memcpy(m_PsConstants[start].data(), data, size_t{vec4Count} * 16);
    m_PsDirtyLow = std::min(m_PsDirtyLow, start);
    m_PsDirtyHigh = std::max(m_PsDirtyHigh, start + vec4Count);
    return S_OK;
}

Result Device::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t vec4Count) {
    if (data == nullptr || uint64_t{start} + vec4Count > Recording::kPixelConstantsF) return ERR_INVALIDCALL;
    if (vec4Count != 0) std::memcpy(data, m_PsConstants[start].data(), size_t{vec4Count} * 16);
    return S_OK;
}

// Integer and boolean registers are kept for Get*; GLSL programs read only
// the float registers.
#define TW_GL_INT_CONSTANTS(SetName, GetName, member, width)                                            \
    Result Device::SetName(uint32_t start, const int32_t* data, uint32_t count) {                      \
        if (data == nullptr || uint64_t{start} + count > Recording::kConstantsIB) return ERR_INVALIDCALL; \
        std::memcpy(reinterpret_cast<int32_t*>(member.data()) + size_t{start} * (width), data,          \
                    sizeof(int32_t) * (width) * count);                                                 \
        return S_OK;                                                                                    \
    }                                                                                                   \
    Result Device::GetName(uint32_t start, int32_t* data, uint32_t count) {                            \
        if (data == nullptr || uint64_t{start} + count > Recording::kConstantsIB) return ERR_INVALIDCALL; \
        std::memcpy(data, reinterpret_cast<const int32_t*>(member.data()) + size_t{start} * (width),    \
                    sizeof(int32_t) * (width) * count);                                                 \
        return S_OK;                                                                                    \
    }
// The last argument is the number of 32-bit values in a register: integer registers have 4, so
// register 3 starts at value 12, while boolean registers have 1. These setters mark nothing dirty,
// and ApplyRegisters never sends the values.
TW_GL_INT_CONSTANTS(SetVertexShaderConstantI, GetVertexShaderConstantI, m_VsInt, 4)
TW_GL_INT_CONSTANTS(SetPixelShaderConstantI, GetPixelShaderConstantI, m_PsInt, 4)
TW_GL_INT_CONSTANTS(SetVertexShaderConstantB, GetVertexShaderConstantB, m_VsBool, 1)
TW_GL_INT_CONSTANTS(SetPixelShaderConstantB, GetPixelShaderConstantB, m_PsBool, 1)
#undef TW_GL_INT_CONSTANTS

void Device::ApplyRegisters() {
    // One store for register-bound effect parameters and direct
    // Set*ShaderConstantF calls; only the changed range goes to GL.
    if (m_VsDirtyHigh > m_VsDirtyLow) {
        // Registers are 16 bytes each: the range [4, 21) writes 17 * 16 = 272 bytes at offset 64.
        // This bind sets only the general uniform-buffer target and leaves the indexed bindings
        // the programs read from unchanged.
        glBindBuffer(GL_UNIFORM_BUFFER, m_RegisterBuffers[0]);
        glBufferSubData(GL_UNIFORM_BUFFER, GLintptr{m_VsDirtyLow} * 16, GLsizeiptr{m_VsDirtyHigh - m_VsDirtyLow} * 16,
                        m_VsConstants[m_VsDirtyLow].data());
        // The highest low mark with a high mark of 0 stands for an empty range, so the next
        // setter's min and max take its bounds exactly and a draw without changes skips the
        // upload.
        m_VsDirtyLow = ~0u;
        m_VsDirtyHigh = 0;
        ++m_Stats.registerUploads;
    }
    // The pixel registers are handled separately, so a draw may upload both ranges, one of them or
    // neither. PrepareDraw runs this before every GL draw call, so registers set since the last
    // one are in place.
    if (m_PsDirtyHigh > m_PsDirtyLow) {
        glBindBuffer(GL_UNIFORM_BUFFER, m_RegisterBuffers[1]);
        glBufferSubData(GL_UNIFORM_BUFFER, GLintptr{m_PsDirtyLow} * 16, GLsizeiptr{m_PsDirtyHigh - m_PsDirtyLow} * 16,
                        m_PsConstants[m_PsDirtyLow].data());
        m_PsDirtyLow = ~0u;
        m_PsDirtyHigh = 0;
        ++m_Stats.registerUploads;
    }
}

}  // namespace Platform::Gfx::GL
