#version 150
#extension GL_ARB_explicit_attrib_location : require
// A tile preview: the textured model under a fixed light from the upper left of the viewer.

in vec3 eye_normal;
in vec2 uv;

uniform sampler2D diffuse_map;
uniform float debug_float;

layout(location = 0) out vec4 picture;

void main()
{
    vec3 n = normalize(eye_normal);
    if (!gl_FrontFacing)
    {
        n = -n;
    }
    float diffuse = max(dot(n, normalize(vec3(-0.4, 0.6, 0.7))), 0.0);
    vec3 lit = texture(diffuse_map, uv).rgb * (0.3 + 0.7 * diffuse);
    lit = mix(lit, vec3(0.9, 0.9, 0.2), clamp(debug_float, 0.0, 1.0));
    picture = vec4(lit, 1.0);
}
